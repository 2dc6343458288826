#pragma once

#include <QString>

#include <cstdint>

namespace velmora {

// One running process's processor share and resident memory.
struct ProcessUsage {
    qint32 pid = 0;
    QString name;           // the executable's name; outside data, shown as plain text
    double cpu = 0;         // percent of one core
    std::uint64_t memoryBytes = 0;
    std::uint64_t startTicks = 0; // start time after boot in clock ticks: with pid, one process

    qint32 id() const { return pid; }
    bool operator==(const ProcessUsage&) const = default;
};

} // namespace velmora
