// glimlist: writes the Glimmerlog bulletin of today's uploads for one node.
#include "driver/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    os::StartConsole();
    RunGlimlist(os::CommandLineOf(argc, argv));
}
