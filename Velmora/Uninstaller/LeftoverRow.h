#pragma once

#include "Cleaning/AppLeftover.h"
#include "Design/RowPainting.h"

#include <QRect>
#include <QStyledItemDelegate>

class QPainter;

namespace velmora::app {

// One leftover file or folder: its check box, name, the folder holding it
// (home as "~", "matched by name" when so found), its size and a button
// that shows it in the file manager. Painted by the delegates of the
// uninstaller's lists; the check box only reports a click, the list's owner
// keeps the choice.
namespace LeftoverRow {

constexpr int height = 40;
// The row's two lines and its height: `height`, taller for larger fonts.
RowPainting::TwoLines lines();
constexpr int spacing = 8;
constexpr int checkSize = 16;
constexpr int revealSize = 20;
constexpr int sizeColumnWidth = 76;

QRect checkRect(const QRect& row);
QRect revealRect(const QRect& row);
// The second line: the holding folder, abbreviated, and the name-match mark.
QString folderLine(const AppLeftover& item);
void paint(QPainter& painter, const QRect& row, const AppLeftover& item, bool isOn, const QStyleOptionViewItem& option);

} // namespace LeftoverRow

} // namespace velmora::app
