#pragma once

#include <chrono>
#include <optional>

namespace velmora {

// Lets progress through at most once per interval; the first event always
// passes, so a short task still shows where it is.
class ProgressThrottle {
public:
    explicit ProgressThrottle(std::chrono::milliseconds interval) : m_interval(interval) {}

    // True when this event should be reported (and starts a new interval).
    bool due()
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_last && now - *m_last <= m_interval)
            return false;
        m_last = now;
        return true;
    }

private:
    std::chrono::milliseconds m_interval;
    std::optional<std::chrono::steady_clock::time_point> m_last;
};

} // namespace velmora
