#pragma once

#include <QStringList>

class QWidget;

namespace velmora::test {

// Every text shown under `root` that its widget cuts: one-line labels, fitted
// labels and tab titles narrower than their text, wrapped labels lower than
// their lines or breaking a size between its number and its unit, buttons
// narrower than their title, placeholders wider than their field, a window
// narrower than its title in a title bar, widgets placed partly outside their
// parent (outside a scroll area's contents), pages wider than their scroll
// area (scrolling sideways), and every text painted with
// glyphs clipped above or below, also in the visible rows of lists (each row
// painted by its delegate within the row's rectangle). Each entry names the
// widget's class, the text and the sizes.
QStringList cutTexts(const QWidget& root);

} // namespace velmora::test
