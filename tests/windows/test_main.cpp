// The start of each Windows test program. GoogleTest's thread-local values start a thread to
// watch each thread that records a result (a skip, a failure), and a program that ended while
// that thread was still being made crashed now and then under Wine's 32-bit side, a SIGSEGV
// after the run's last line. So GoogleTest runs on a thread of its own, whose watcher ends
// when it ends, and the program ends only once every thread begun in its code has ended.
#include <gtest/gtest.h>

#include <thread>

#include "test_threads.h"

int main(int argc, char** argv) {
    int status = 1;
    std::thread run([&] {
        testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    });
    run.join();
    WaitForThreadsBegunHere();
    return status;
}
