#pragma once

#include "Cleaning/TempFileKind.h"
#include "Organizer/JunkKind.h"

#include <QString>

namespace velmora::app::CleanerTexts {

// The texts of the Free Up Space screen made from values, through L.
QString checkFirst();
QString checkFirstHelp();
QString showInFileManager();
QString partlySelected();
QString junkGroupNote();
// "%@ item(s) · %@": count and byte size.
QString groupCount(qint64 items, qint64 bytes);
// "…and %@ more (included when the whole group is selected)".
QString moreRows(qint64 hidden);
QString foundSoFar(qint64 found);
QString movingItems(qint64 count);
QString selectedSummary(qint64 count, qint64 bytes);
// The remarks under the tiles, in their order; empty lines left out.
QStringList remarks(qint64 skippedRecent, qint64 skippedNotOwned, qint64 unreadable, bool reachedLimit);

// The symbol of each kind on the cards and in the group headers.
QString symbol(TempFileKind kind);
QString symbol(JunkKind kind);

} // namespace velmora::app::CleanerTexts
