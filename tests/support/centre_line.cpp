// Centring a listing line from its visible width, the colour codes left out of it.
#include "centre_line.h"

#include "text/text_helpers.h"

ShortText CentreLine(const ShortText& line, int width) {
    int visible = VisibleLength(line);
    return Repeated(' ', visible <= width ? (width - visible) / 2 : 0) + line;
}
