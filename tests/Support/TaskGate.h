#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace velmora::test {

// Rounds of a destruction test: each meets the moment a task ends in a
// slightly different place.
inline constexpr int destructionRounds = 20;

// Holds a background task inside a hook until released, and tells whether
// the task has reached the hook and left it. Shared between the test and
// the hook (a std::shared_ptr captured by value), so it outlives both.
class TaskGate {
public:
    // Called by the hook on the worker thread: blocks until release().
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
        m_left = true;
    }

    void release()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    // Whether a task is held in pass() or has passed.
    bool entered() const
    {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }

    bool left() const
    {
        std::lock_guard lock(m_mutex);
        return m_left;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
    bool m_left = false;
};

// Destroys `owner` while its task is held at `gate`, with the gate released
// from another thread at the same moment, so that the task ends, and hands
// its result to a continuation bound to the owner, while the owner goes.
// Returns whether the task had left the gate when the destructor returned:
// an owner that waits for its tasks always lets it.
template <typename Owner>
bool destroyWhileReleasing(std::unique_ptr<Owner>& owner, TaskGate& gate)
{
    std::thread releaser([&gate] { gate.release(); });
    owner.reset();
    const bool left = gate.left();
    releaser.join();
    return left;
}

} // namespace velmora::test
