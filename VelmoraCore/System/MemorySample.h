#pragma once

#include <cstdint>

namespace velmora {

// The machine's memory in bytes, from /proc/meminfo.
struct MemorySample {
    std::uint64_t total = 0;
    std::uint64_t app = 0;        // anonymous pages of processes
    std::uint64_t wired = 0;      // what is neither reclaimable nor app nor compressed: kernel, tables, locked
    std::uint64_t compressed = 0; // zswap pool and zram memory
    std::uint64_t cached = 0;     // file cache that can be dropped
    std::uint64_t swapUsed = 0;
    std::uint64_t swapTotal = 0;
    int pressureLevel = 1;        // 1 normal, 2 warning, 4 critical

    std::uint64_t used() const { return app + wired + compressed; }
    std::uint64_t free() const { return used() > total ? 0 : total - used(); }
    double usedFraction() const { return total == 0 ? 0.0 : double(used()) / double(total); }
    bool operator==(const MemorySample&) const = default;
};

} // namespace velmora
