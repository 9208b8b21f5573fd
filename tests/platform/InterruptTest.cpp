// Ctrl-C reaches the handler on a thread of its own, and the program goes on.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/Interrupt.h"

namespace {

TEST(Interrupt, CtrlCReachesTheHandlerAndTheProgramGoesOn)
{
    std::mutex lock;
    std::condition_variable called;
    int calls = 0;
    std::thread::id handlerThread;
    platform::handleInterrupts([&] {
        std::lock_guard held(lock);
        ++calls;
        handlerThread = std::this_thread::get_id();
        called.notify_all();
    });
    if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        // Wine gives a program a console only on a terminal: the check runs
        // this test once more on one.
        if (std::getenv("INTERRUPT_TEST_ON_A_CONSOLE")) FAIL() << "no console to send Ctrl-C to";
        GTEST_SKIP() << "no console to send Ctrl-C to";
    }
    std::unique_lock held(lock);
    // Generous: the event comes on a thread Windows starts for it.
    ASSERT_TRUE(called.wait_for(held, std::chrono::seconds(30), [&] { return calls > 0; })) << "no call";
    EXPECT_EQ(calls, 1);
    EXPECT_NE(handlerThread, std::this_thread::get_id());
}

} // namespace
