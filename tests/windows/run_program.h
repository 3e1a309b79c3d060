// Starting a program from the Windows helpers of the end-to-end tests.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

// Runs the program with exactly the command line (its name included), the standard handles
// and every inheritable handle shared, and gives its exit code; failed when it cannot start.
DWORD RunWithCommandLine(const std::wstring& program, std::wstring line, DWORD failed);
