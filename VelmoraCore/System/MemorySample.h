#pragma once

#include <cstdint>

namespace velmora {

// The machine's memory in bytes, from /proc/meminfo. What is in use (total
// less what the kernel counts as available) splits into app, kernel and
// compressed memory.
struct MemorySample {
    std::uint64_t total = 0;
    std::uint64_t app = 0;        // anonymous pages of processes
    std::uint64_t kernel = 0;     // the rest in use: the kernel's own memory, shared memory, what it keeps back
    std::uint64_t compressed = 0; // zswap pool and zram memory
    std::uint64_t cached = 0;     // file cache that can be dropped
    std::uint64_t swapUsed = 0;
    std::uint64_t swapTotal = 0;
    int pressureLevel = 1;        // 1 normal, 2 warning, 4 critical
    bool hasCompressor = false;   // a zram device is set up or zswap is on

    std::uint64_t used() const { return app + kernel + compressed; }
    std::uint64_t free() const { return used() > total ? 0 : total - used(); }
    double usedFraction() const { return total == 0 ? 0.0 : double(used()) / double(total); }
    bool operator==(const MemorySample&) const = default;
};

} // namespace velmora
