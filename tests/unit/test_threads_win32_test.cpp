// The threads a Windows test program waits for before it ends (windows/test_main.cpp): its own,
// and the one GoogleTest starts to watch each thread that records a result, which must have
// ended, never still be in the making, when the program ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "test_threads.h"

namespace {

bool Named(DWORD id) {
    const std::vector<DWORD> ids = ThreadsBegunHere();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

DWORD WINAPI WaitForEvent(void* event) {
    WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
    return 0;
}

TEST(TestThreadsWin32, AThreadBegunHereIsNamedUntilItHasEnded) {
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(go, nullptr);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, WaitForEvent, go, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(Named(id)) << "a running thread of this program's code is not named";
    SetEvent(go);
    WaitForSingleObject(thread, INFINITE);
    EXPECT_FALSE(Named(id)) << "an ended thread is still named";
    CloseHandle(thread);
    CloseHandle(go);
}

TEST(TestThreadsWin32, GoogleTestsWatcherOfAThreadThatRecordedAResultIsNamedAndEndsWithIt) {
    HANDLE recorded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(recorded, nullptr);
    ASSERT_NE(go, nullptr);
    const std::vector<DWORD> before = ThreadsBegunHere();
    DWORD workerId = 0;
    std::thread worker([&] {
        workerId = GetCurrentThreadId();
        SUCCEED() << "a result recorded on this thread, as a skip or a failure records one";
        SetEvent(recorded);
        WaitForSingleObject(go, INFINITE);
    });
    WaitForSingleObject(recorded, INFINITE);
    std::vector<DWORD> started;
    for (DWORD id : ThreadsBegunHere())
        if (id != workerId && std::find(before.begin(), before.end(), id) == before.end()) started.push_back(id);
    // The watcher GoogleTest made for the worker, which may still be in the making.
    EXPECT_EQ(started.size(), 1u) << "threads named since the worker began, the worker aside";
    SetEvent(go);
    worker.join();
    for (DWORD id : started) {
        HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
        if (thread == nullptr) continue;  // it has ended already
        EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0) << "thread " << id << " outlived the worker";
        CloseHandle(thread);
    }
    for (DWORD id : started) EXPECT_FALSE(Named(id)) << "thread " << id;
    CloseHandle(go);
    CloseHandle(recorded);
}

}  // namespace
