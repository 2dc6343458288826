#pragma once

#include <mutex>

namespace velmora {

// A one-shot guard for completions that may race or fire twice (a reply's
// finish and the deadline's abort): only the first claim() succeeds. Safe
// from any thread.
class OnceFlag {
public:
    OnceFlag() = default;
    OnceFlag(const OnceFlag&) = delete;
    OnceFlag& operator=(const OnceFlag&) = delete;

    // True for the first caller only.
    bool claim()
    {
        std::lock_guard lock(m_lock);
        if (m_used)
            return false;
        m_used = true;
        return true;
    }

private:
    std::mutex m_lock; // guards m_used
    bool m_used = false;
};

} // namespace velmora
