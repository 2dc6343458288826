/*
 * Derives the interface's fonts and labels from the application font. font() scales it by role,
 * plainLabel() applies the result to a label, and secondaryText() adds wrapping and the dimmer
 * colour.
 */
#include "Design/Typography.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPalette>

#include <cmath>

namespace velmora::app {

namespace {

// Sizes relative to the body text, close to the desktop type scale.
double scale(TextStyle style)
{
    switch (style) {
    case TextStyle::title2: return 1.45;
    case TextStyle::title3: return 1.2;
    case TextStyle::headline: return 1.0;
    case TextStyle::body: return 1.0;
    case TextStyle::callout: return 0.92;
    case TextStyle::caption: return 0.82;
    }
    return 1.0;
}

} // namespace

QFont font(TextStyle style, QFont::Weight weight)
{
    QFont result = QApplication::font();
    // A font sized in pixels reports a point size of -1, so 10 stands in. With base 10 a caption
    // becomes 8.2 points.
    const double base = result.pointSizeF() > 0 ? result.pointSizeF() : 10.0;
    result.setPointSizeF(base * scale(style));
    // A headline has the body's size and stands out by weight alone, so Normal becomes DemiBold;
    // other weights are kept.
    result.setWeight(style == TextStyle::headline && weight == QFont::Normal ? QFont::DemiBold : weight);
    return result;
}

int lineHeight(const QFont& font)
{
    return int(std::ceil(QFontMetricsF(font).height()));
}

QString unbroken(QString text)
{
    return text.replace(u' ', QChar::Nbsp);
}

QLabel* plainLabel(const QString& text, TextStyle style, QWidget* parent, QFont::Weight weight)
{
    auto* label = new QLabel(parent);
    // QLabel by default guesses whether text is markup, so the format is fixed before any text
    // arrives.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font(style, weight));
    return label;
}

void makeSecondary(QWidget* widget)
{
    QPalette palette = widget->palette();
    // Labels draw with WindowText, and text views with Text, so both are changed. The colours are
    // copied at the time of the call.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    palette.setColor(QPalette::Text, palette.color(QPalette::PlaceholderText));
    widget->setPalette(palette);
}

QLabel* secondaryText(const QString& text, TextStyle style, QWidget* parent)
{
    QLabel* label = plainLabel(text, style, parent);
    label->setWordWrap(true);
    makeSecondary(label);
    return label;
}

} // namespace velmora::app
