#pragma once

#include <QMargins>
#include <QString>

class QFrame;
class QHBoxLayout;
class QTreeView;
class QWidget;

namespace velmora::app {

// Small pieces the mail pages share.
namespace MailViewParts {

// Where the tiles of the mail pages stand.
inline constexpr int tileSpacing = 12;
inline constexpr QMargins tileMargins{20, 10, 20, 0};

// A list for MailListModel rows painted by MailRowDelegate (set as its
// delegate): no header, no selection, scrolled by pixels.
QTreeView* makeList(QWidget* parent);
QFrame* divider(QWidget* parent);
// The row of buttons under a list, with a spacing of its own (a column of
// zero spacing would otherwise put the selection's size against a button).
QHBoxLayout* footerRow();

} // namespace MailViewParts

} // namespace velmora::app
