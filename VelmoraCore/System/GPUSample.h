#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

// One graphics processor's load as its driver publishes it.
struct GPUSample {
    QString name;        // the device's name from pci.ids, else its driver's
    double utilization = 0; // 0 to 1
    std::optional<double> renderer; // no Linux driver splits these out: absent
    std::optional<double> tiler;
    std::optional<std::uint64_t> memoryInUse; // video memory in use, bytes
    std::optional<int> cores;
    QString card; // the drm card it was read from ("card0"); empty when not from one
    bool operator==(const GPUSample&) const = default;
};

} // namespace velmora
