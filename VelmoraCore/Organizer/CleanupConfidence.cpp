/*
 * Gives each confidence level its stored number, its place in the ascending list of cases and its
 * translated badge text.
 */
#include "Organizer/CleanupConfidence.h"

#include "Store/Localization.h"

namespace velmora {

int toRaw(CleanupConfidence confidence)
{
    return int(confidence);
}

template <>
QList<CleanupConfidence> allCases<CleanupConfidence>()
{
    return {CleanupConfidence::low, CleanupConfidence::medium, CleanupConfidence::high};
}

QString label(CleanupConfidence confidence)
{
    switch (confidence) {
    case CleanupConfidence::low:
        return L("Review");
    case CleanupConfidence::medium:
        return L("Probably safe");
    case CleanupConfidence::high:
        return L("Safe");
    }
    // Reached only by a value outside the enum, which gets a null string.
    return {};
}

} // namespace velmora
