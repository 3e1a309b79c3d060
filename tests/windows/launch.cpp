// glimlist_launch.exe PROGRAM COMMANDLINE: starts PROGRAM with exactly COMMANDLINE as its
// command line (program name included), standard handles shared, and ends with its exit
// code. The end-to-end tests use it to hand glimlist.exe a raw command-line text, which
// Wine would otherwise build from separate, quoted arguments.
#include "run_program.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 125;
    return static_cast<int>(RunWithCommandLine(argv[1], argv[2], 126));
}
