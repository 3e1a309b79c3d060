// glimlist-samplehost DIR: writes a small sample host into DIR, for trying glimlist out.
// Drive C of the host is DIR/c; run glimlist with SYSTEM=C:\BBS and GLIMLIST_DRIVE_C=DIR/c.
#include <exception>
#include <iostream>

#include "host_fixture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: glimlist-samplehost DIR\n";
        return 2;
    }
    try {
        WriteSampleHost(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "glimlist-samplehost: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
