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

// Calls use(id, handle) for each such thread, its handle open for waiting.
template <typename Use>
void ForEachThreadBegunHere(Use use) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId()) continue;
        HANDLE thread = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        if (thread == nullptr) continue;  // it has ended since
        if (BegunHere(thread)) use(entry.th32ThreadID, thread);
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
}

}  // namespace

std::vector<DWORD> ThreadsBegunHere() {
    std::vector<DWORD> ids;
    ForEachThreadBegunHere([&](DWORD id, HANDLE) { ids.push_back(id); });
    return ids;
}

void WaitForThreadsBegunHere() {
    ForEachThreadBegunHere([](DWORD, HANDLE thread) { WaitForSingleObject(thread, INFINITE); });
}
