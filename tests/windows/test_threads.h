// The threads a Windows test program began in its own code, as opposed to the system's.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

// The ids of this program's threads but the calling one that began in the program's own
// code, or that are still being made (the system cannot say yet where they begin); the
// system's own threads, such as Windows' loader threads, are left out.
std::vector<DWORD> ThreadsBegunHere();

// Waits until every thread that ThreadsBegunHere names has ended.
void WaitForThreadsBegunHere();
