#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

namespace velmora {

// Shared between the screen that pauses and resumes a long analysis and the
// background work that waits at it. Once the work has passed its last wait
// the gate is closed and refuses pauses, so that the screen never shows a
// pause nobody keeps. All members are safe from any thread.
class PauseGate {
public:
    static constexpr int waitSliceMs = 200;

    PauseGate() = default;
    PauseGate(const PauseGate&) = delete;
    PauseGate& operator=(const PauseGate&) = delete;

    // False, and nothing changes, once the gate is closed.
    bool pause();
    void resume();
    bool isPaused() const;
    bool isClosed() const;
    // Seconds of finished pauses plus the running one.
    double pausedDuration() const;

    // Returns at once when open and not cancelled; blocks while paused;
    // throws ToolError::cancelled when `stop` is requested (noticed within
    // one wait slice even if nobody resumes).
    void waitIfPaused(const std::stop_token& stop) const;
    // The work's last wait: waits as waitIfPaused does and closes the gate in
    // the same step, so that a pause asked for before is kept and one asked
    // for after is refused. Throws ToolError::cancelled.
    void waitForTheLastTime(const std::stop_token& stop);
    // The work waits no more: ends a running pause and refuses later ones.
    void close();

private:
    // Both with m_mutex held.
    void endPause();
    void waitLocked(std::unique_lock<std::mutex>& lock, const std::stop_token& stop) const;

    mutable std::mutex m_mutex; // guards the four fields below
    mutable std::condition_variable m_condition;
    bool m_paused = false;
    bool m_closed = false;
    // A monotonic clock: a change of the wall clock during a pause must not
    // change the paused time.
    std::optional<std::chrono::steady_clock::time_point> m_pausedSince;
    double m_totalPaused = 0;
};

// The per-item check of long loops: waits at `gate` when there is one,
// otherwise only checks `stop`. Throws ToolError::cancelled.
void checkpoint(const std::stop_token& stop, const PauseGate* gate);

} // namespace velmora
