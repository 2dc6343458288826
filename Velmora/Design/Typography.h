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

// The height one line of text in `font` needs to show whole: its ascent and
// descent together, rounded up. QFontMetrics::height() rounds them down, and
// a line drawn into that height loses the bottom of its descenders and the
// underscores of a small font.
int lineHeight(const QFont& font);

// `text` with its spaces made non-breaking, so that a wrapping label keeps
// it on one line: a size between its number and its unit.
QString unbroken(QString text);

// A label for any text, always plain text: nothing in it is read as markup.
QLabel* plainLabel(const QString& text, TextStyle style, QWidget* parent = nullptr,
                   QFont::Weight weight = QFont::Normal);

// Sets the label's text colour to the palette's secondary (placeholder) text colour.
void makeSecondary(QWidget* widget);

// A plain, wrapping label in the secondary text colour: notes, hints and subtitles.
QLabel* secondaryText(const QString& text, TextStyle style, QWidget* parent = nullptr);

} // namespace velmora::app
