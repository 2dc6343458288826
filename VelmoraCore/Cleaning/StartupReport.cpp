#include "Cleaning/StartupReport.h"

#include <algorithm>

namespace velmora {

qsizetype StartupReport::enabledCount() const
{
    return std::count_if(items.begin(), items.end(), [](const StartupItem& item) { return item.isEnabled; });
}

} // namespace velmora
