#pragma once

#include "Store/EnumText.h"

#include <QString>

namespace velmora {

// How sure the system is that removing an item is harmless. Ordered by its
// raw value (low < medium < high); also rates junk and temporary files.
enum class CleanupConfidence {
    low = 0,
    medium = 1,
    high = 2,
};

// The stored form: 0, 1 or 2.
int toRaw(CleanupConfidence confidence);
template <>
QList<CleanupConfidence> allCases<CleanupConfidence>();

// The badge text, through L: "Review", "Probably safe", "Safe".
QString label(CleanupConfidence confidence);

} // namespace velmora
