// Finding the threads of a Windows test program through the system's list of threads.
#include "test_threads.h"

// After windows.h, which they need.
#include <tlhelp32.h>
#include <winternl.h>

#include <cstdint>

namespace {

// Whether the address is inside this program's own image.
bool InProgram(void* address) {
    const auto* image = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    const auto begin = reinterpret_cast<std::uintptr_t>(image);
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    return begin <= at && at < begin + headers->OptionalHeader.SizeOfImage;
}

// Whether the thread began in this program's code or is still being made: Wine learns where a
// thread begins only once the thread has started, and gives no address until then.
bool BegunHere(HANDLE thread) {
    void* start = nullptr;
    if (NtQueryInformationThread(thread, ThreadQuerySetWin32StartAddress, &start, sizeof start, nullptr) < 0)
        return false;
    return start == nullptr || InProgram(start);
}

}  // namespace

std::vector<DWORD> ThreadsBegunHere() {
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId()) continue;
        HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        if (thread == nullptr) continue;  // it has ended since
        if (BegunHere(thread)) ids.push_back(entry.th32ThreadID);
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return ids;
}

void WaitForThreadsBegunHere() {
    for (DWORD id : ThreadsBegunHere()) {
        HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
        if (thread == nullptr) continue;  // it has ended since
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
}
