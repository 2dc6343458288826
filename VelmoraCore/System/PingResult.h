#pragma once

#include <optional>

namespace velmora {

// The summary of one ping run: counts and round-trip figures. A plain value;
// the four round-trip fields come from one line or are all absent (jitter
// alone is absent when ping printed "nan").
struct PingResult {
    int sent = 0;
    int received = 0;
    std::optional<double> minMs;
    std::optional<double> avgMs;
    std::optional<double> maxMs;
    std::optional<double> jitterMs; // the standard deviation ping prints

    // 100 when nothing was sent, else the share of unanswered probes.
    double lossPercent() const
    {
        return sent <= 0 ? 100.0 : double(sent - received) / double(sent) * 100.0;
    }

    bool operator==(const PingResult&) const = default;
};

} // namespace velmora
