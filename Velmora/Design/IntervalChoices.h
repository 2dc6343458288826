#pragma once

#include <array>

namespace velmora::app {

// The sampling periods (seconds) offered for live readings, in menu order:
// the statistics screen's interval menu and the health monitor's live
// readings both take theirs from this one list.
inline constexpr std::array<int, 8> intervalChoices = {1, 2, 3, 5, 10, 15, 30, 60};

inline constexpr bool isIntervalChoice(int seconds)
{
    for (int choice : intervalChoices)
        if (choice == seconds)
            return true;
    return false;
}

} // namespace velmora::app
