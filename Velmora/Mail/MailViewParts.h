#pragma once

#include <QColor>
#include <QString>

class QFrame;
class QHBoxLayout;
class QPushButton;
class QTreeView;
class QWidget;

namespace velmora::app {

// Small pieces the mail pages share.
namespace MailViewParts {

// The tint of the "Total size" tiles.
QColor purple();
// A list for MailListModel rows painted by MailRowDelegate (set as its
// delegate): no header, no selection, scrolled by pixels.
QTreeView* makeList(QWidget* parent);
QFrame* divider(QWidget* parent);
// The row of buttons under a list, with a spacing of its own (a column of
// zero spacing would otherwise put the selection's size against a button).
QHBoxLayout* footerRow();
// A prominent red button for an action that removes mail.
QPushButton* destructiveButton(const QString& text, QWidget* parent);

} // namespace MailViewParts

} // namespace velmora::app
