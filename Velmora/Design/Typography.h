#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace velmora::app {

// Fonts named by their role in the type scale, sized relative to the
// application's body font.
enum class TextStyle { title2, title3, headline, body, callout, caption };

QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);

// A label for any text, always plain text: nothing in it is read as markup.
QLabel* plainLabel(const QString& text, TextStyle style, QWidget* parent = nullptr,
                   QFont::Weight weight = QFont::Normal);

// Sets the label's text colour to the palette's secondary (placeholder) text colour.
void makeSecondary(QWidget* widget);

// A plain, wrapping label in the secondary text colour: notes, hints and subtitles.
QLabel* secondaryText(const QString& text, TextStyle style, QWidget* parent = nullptr);

} // namespace velmora::app
