// The words of a command line: one rule for the text a DOS-style system hands over, and the
// list a POSIX system gives taken as it is.
#include "text/command_words.h"

std::vector<ShortText> SplitCommandLine(std::string_view text) {
    std::vector<ShortText> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && static_cast<unsigned char>(text[at]) <= 32) ++at;
        std::size_t start = at;
        while (at < text.size() && static_cast<unsigned char>(text[at]) > 32) ++at;
        if (at > start) words.emplace_back(text.substr(start, at - start));
    }
    return words;
}

std::vector<ShortText> CommandWords(const os::CommandLine& line) {
    if (line.isText) return SplitCommandLine(line.text);
    std::vector<ShortText> words;
    for (const std::string& word : line.words) words.emplace_back(word);
    return words;
}
