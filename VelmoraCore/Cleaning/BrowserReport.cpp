/*
 * Adds up sizes already stored in a report, without reading the disk; empty lists give zero.
 */
#include "Cleaning/BrowserReport.h"

namespace velmora {

qint64 BrowserInfo::totalBytes() const
{
    qint64 total = 0;
    for (const BrowserDataItem& item : items)
        total += item.sizeBytes;
    return total;
}

qint64 BrowserReport::totalBytes() const
{
    qint64 total = 0;
    for (const BrowserInfo& browser : browsers)
        total += browser.totalBytes();
    return total;
}

} // namespace velmora
