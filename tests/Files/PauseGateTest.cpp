/*
 * Exercises a gate that holds its waiters while it is paused and also heeds a stop request. A
 * waiter gets out in one of two ways: it returns once the gate opens, or it throws a ToolError
 * once its stop token is triggered. Where a wait is expected to block, it runs on a second thread,
 * while the test thread drives the gate and reads the outcome from a future.
 */
#include "Files/PauseGate.h"

#include "Store/ToolError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Liveness bound only: a waiter that never returns would hang the suite.
constexpr auto kGenerous = 5s;

// Turns both ways out of waitIfPaused into a value: invalidArguments for a plain return, the
// error's own kind for a throw. The gate is captured by reference, so it must outlive the returned
// future.
std::future<ToolError::Kind> waitInThread(const PauseGate& gate, std::stop_token stop)
{
    return std::async(std::launch::async, [&gate, stop] {
        try {
            gate.waitIfPaused(stop);
            return ToolError::Kind::invalidArguments; // stands for "returned normally"
        } catch (const ToolError& error) {
            return error.kind();
        }
    });
}

} // namespace

TEST(PauseGate, OpenGateLetsThroughAndCancelledTaskFails)
{
    PauseGate gate;
    EXPECT_FALSE(gate.isPaused());
    EXPECT_EQ(gate.pausedDuration(), 0.0);
    // A default stop token belongs to no stop source, so no stop can be requested through it.
    EXPECT_NO_THROW(gate.waitIfPaused({}));

    std::stop_source source;
    source.request_stop();
    try {
        gate.waitIfPaused(source.get_token());
        FAIL() << "a cancelled task must fail";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::cancelled);
    }
    EXPECT_THROW(checkpoint(source.get_token(), nullptr), ToolError);
    EXPECT_NO_THROW(checkpoint({}, nullptr));
}

TEST(PauseGate, ResumeWakesTheWaiter)
{
    PauseGate gate;
    gate.pause();
    std::stop_source source;
    auto waiter = waitInThread(gate, source.get_token());
    // A timeout means the waiter has not got through. A thread that starts late times out too, so
    // a slow machine cannot fail this line.
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    gate.resume();
    ASSERT_EQ(waiter.wait_for(kGenerous), std::future_status::ready);
    EXPECT_EQ(waiter.get(), ToolError::Kind::invalidArguments);
}

TEST(PauseGate, CancellingWhilePausedFailsWithoutAResume)
{
    PauseGate gate;
    gate.pause();
    std::stop_source source;
    auto waiter = waitInThread(gate, source.get_token());
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    source.request_stop();
    ASSERT_EQ(waiter.wait_for(kGenerous), std::future_status::ready);
    EXPECT_EQ(waiter.get(), ToolError::Kind::cancelled);
    EXPECT_TRUE(gate.isPaused());
}

TEST(PauseGate, PausedTimeCountsFromTheFirstPauseAndStopsAtResume)
{
    PauseGate gate;
    gate.pause();
    std::this_thread::sleep_for(40ms);
    gate.pause(); // does not move the start
    std::this_thread::sleep_for(40ms);
    // Two sleeps of 40 ms give at least 0.08 s. Had the second pause moved the start, the reading
    // could be as low as 0.04.
    EXPECT_GE(gate.pausedDuration(), 0.08);
    gate.resume();
    EXPECT_FALSE(gate.isPaused());
    const double first = gate.pausedDuration();
    EXPECT_GE(first, 0.08);
    std::this_thread::sleep_for(20ms);
    // No pause is running, so the total must stand still; exact equality is meant.
    EXPECT_EQ(gate.pausedDuration(), first);

    gate.resume(); // on an open gate: nothing changes
    EXPECT_EQ(gate.pausedDuration(), first);

    gate.pause();
    std::this_thread::sleep_for(30ms);
    // A running pause is added to the finished ones before it.
    EXPECT_GE(gate.pausedDuration(), first + 0.03);
    gate.resume();
    const double second = gate.pausedDuration();
    EXPECT_GE(second, first + 0.03);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(gate.pausedDuration(), second);
}

TEST(PauseGate, LastWaitKeepsAnEarlierPauseAndRefusesLaterOnes)
{
    PauseGate gate;
    ASSERT_TRUE(gate.pause());
    std::stop_source source;
    auto last = std::async(std::launch::async, [&gate, stop = source.get_token()] { gate.waitForTheLastTime(stop); });
    EXPECT_EQ(last.wait_for(50ms), std::future_status::timeout); // the pause made before holds
    EXPECT_TRUE(gate.isPaused());
    gate.resume();
    ASSERT_EQ(last.wait_for(kGenerous), std::future_status::ready);
    EXPECT_NO_THROW(last.get());
    EXPECT_TRUE(gate.isClosed());
    EXPECT_FALSE(gate.pause()); // the work waits no more
    EXPECT_FALSE(gate.isPaused());

    // Cancelled at the last wait: closed all the same.
    PauseGate cancelled;
    // The earlier wait has already ended, so its stop source can be used again here.
    source.request_stop();
    EXPECT_THROW(cancelled.waitForTheLastTime(source.get_token()), ToolError);
    EXPECT_FALSE(cancelled.pause());

    // Closed from outside while paused: the pause ends and its time is counted.
    PauseGate closing;
    ASSERT_TRUE(closing.pause());
    closing.close();
    EXPECT_FALSE(closing.isPaused());
    const double paused = closing.pausedDuration();
    EXPECT_FALSE(closing.pause());
    EXPECT_EQ(closing.pausedDuration(), paused);
}
