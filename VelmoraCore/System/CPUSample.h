#pragma once

#include <QList>

namespace velmora {

// Load averages over 1, 5 and 15 minutes.
struct LoadAverage {
    double one = 0;
    double five = 0;
    double fifteen = 0;
    bool operator==(const LoadAverage&) const = default;
};

// Processor load between two readings of CPUMonitor: shares 0 to 1.
struct CPUSample {
    double total = 0;
    double user = 0;   // user plus nice
    double system = 0; // system, interrupts and stolen time
    QList<double> perCore; // in the kernel's core order
    LoadAverage load;

    // Only the load shares count: two readings with other load averages or
    // another split between user and system are the same sample.
    bool operator==(const CPUSample& other) const { return total == other.total && perCore == other.perCore; }
};

} // namespace velmora
