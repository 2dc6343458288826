#pragma once

#include "Platform/UniqueFd.h"

#include <QString>

namespace velmora {

// Keeps the machine from sleeping, idle or on request, while a long
// operation runs: holds a logind "sleep:idle" block inhibitor taken on the
// system bus ($DBUS_SYSTEM_BUS_ADDRESS, else the standard socket) for as
// long as the object lives. Without a system bus or logind it holds nothing
// and the operation simply goes on. Movable, not copyable; the owner's thread
// only. Construction waits for logind's answer (at most callTimeoutMs).
class SleepInhibitor {
public:
    static constexpr int callTimeoutMs = 2000;
    static constexpr auto what = "sleep:idle";
    static constexpr auto who = "Quenfold";
    static constexpr auto mode = "block";

    // `why` is shown by the desktop's list of inhibitors.
    explicit SleepInhibitor(const QString& why);
    SleepInhibitor(SleepInhibitor&&) noexcept = default;
    SleepInhibitor& operator=(SleepInhibitor&&) noexcept = default;
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;
    ~SleepInhibitor() = default;

    bool isHeld() const { return m_lock.isOpen(); }
    // Ends the inhibition before the object goes.
    void release() { m_lock.reset(); }

private:
    // The descriptor logind handed out; closing it ends the inhibition.
    UniqueFd m_lock;
};

} // namespace velmora
