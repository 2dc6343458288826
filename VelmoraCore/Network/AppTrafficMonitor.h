#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace velmora {

// Bytes one application received and sent during a sample, summed over its
// processes; `name` is its identity within one result.
struct AppTraffic {
    QString name;
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;

    const QString& id() const { return name; }
    std::uint64_t total() const { return bytesIn + bytesOut; }
    bool operator==(const AppTraffic&) const = default;
};

// Traffic per application over a short interval. Stateless; safe from any
// thread; never throws.
namespace AppTrafficMonitor {

inline constexpr auto sampleHeader = ",bytes_in,bytes_out,";

// Samples TCP traffic per process for `seconds` (Platform/SocketTraffic:
// the user's own processes) and gives it per application, busiest first.
// Blocks for about the interval: call it off the main thread.
QList<AppTraffic> sample(double seconds);

// The rows of the last of at least two samples ("time,name.pid,in,out,"
// after each ",bytes_in,bytes_out," header), folded per application name:
// the trailing ".pid" cut, helper endings (" Helper", " Networking",
// " Web Content", with an optional " (…)") removed. Rows with fewer than
// four fields, counts that are not unsigned 64-bit decimals, no traffic, or
// totals past 64 bits are skipped. Busiest first; equal totals by name.
QList<AppTraffic> parse(const QString& output);

} // namespace AppTrafficMonitor

} // namespace velmora
