#pragma once

#include <QStringList>

class QWidget;

namespace velmora::test {

// Every text shown under `root` that its widget cuts: one-line labels, fitted
// labels and tab titles narrower than their text, wrapped labels lower than
// their lines, buttons narrower than their title, placeholders wider than
// their field. Each entry names the widget's class, the text and the widths.
QStringList cutTexts(const QWidget& root);

} // namespace velmora::test
