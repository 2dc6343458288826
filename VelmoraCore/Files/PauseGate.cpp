/*
 * Lets one thread hold up another at agreed points and adds up the time spent paused. pause and
 * resume flip a flag under the mutex; the worker sleeps on the condition variable until the flag
 * clears or a stop is requested, which ends the wait with an exception. Closing bars new pauses
 * for good, as nothing here reopens the gate.
 */
#include "Files/PauseGate.h"

#include "Store/ToolError.h"

#include <chrono>

namespace velmora {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

bool PauseGate::pause()
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return false;
    // A second pause during a running one succeeds but keeps the first start time, so no paused
    // time is lost.
    if (!m_paused) {
        m_paused = true;
        m_pausedSince = std::chrono::steady_clock::now();
    }
    return true;
}

void PauseGate::resume()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_paused)
            return;
        endPause();
    }
    m_condition.notify_all();
}

void PauseGate::endPause()
{
    m_paused = false;
    // m_pausedSince has a value here: pause sets it together with m_paused, and both callers check
    // m_paused first.
    m_totalPaused += secondsSince(*m_pausedSince);
    m_pausedSince.reset();
}

bool PauseGate::isClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

void PauseGate::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        if (!m_paused)
            return;
        endPause();
    }
    m_condition.notify_all();
}

bool PauseGate::isPaused() const
{
    std::lock_guard lock(m_mutex);
    return m_paused;
}

double PauseGate::pausedDuration() const
{
    std::lock_guard lock(m_mutex);
    double total = m_totalPaused;
    if (m_paused && m_pausedSince)
        total += secondsSince(*m_pausedSince);
    return total;
}

void PauseGate::waitIfPaused(const std::stop_token& stop) const
{
    std::unique_lock lock(m_mutex);
    waitLocked(lock, stop);
}

void PauseGate::waitForTheLastTime(const std::stop_token& stop)
{
    std::unique_lock lock(m_mutex);
    // Closed before the wait: a pause already made is kept until resumed,
    // and none can start once the work has gone on (nor after a stop).
    m_closed = true;
    waitLocked(lock, stop);
}

void PauseGate::waitLocked(std::unique_lock<std::mutex>& lock, const std::stop_token& stop) const
{
    while (m_paused) {
        if (stop.stop_requested())
            throw ToolError::cancelled();
        // A stop request does not notify m_condition, so the sleep is cut into slices and the
        // token is looked at between them.
        m_condition.wait_for(lock, std::chrono::milliseconds(waitSliceMs));
    }
    if (stop.stop_requested())
        throw ToolError::cancelled();
}

void checkpoint(const std::stop_token& stop, const PauseGate* gate)
{
    if (gate != nullptr)
        gate->waitIfPaused(stop);
    else if (stop.stop_requested())
        throw ToolError::cancelled();
}

} // namespace velmora
