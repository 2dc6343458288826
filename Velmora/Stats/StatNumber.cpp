/*
 * Lays out a symbol beside a title and a large value, and paints a tinted circle behind the
 * symbol. A fixed-size holder around the symbol takes part in the layout, and paintEvent draws the
 * circle wherever the holder ends up. The value shows the missing mark until setValue() replaces
 * it.
 */
#include "Stats/StatNumber.h"

#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Stats/StatsFormat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velmora::app {

namespace {
constexpr int circleSize = 40;
constexpr int symbolSize = 18;
constexpr int spacing = 14;
constexpr double circleOpacity = 0.14;
constexpr double titleScale = 1.6; // the title font against the body font
} // namespace

StatNumber::StatNumber(const QString& title, const QColor& color, const QString& symbol, QWidget* parent)
    : QWidget(parent), m_color(color)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    auto* holder = new QWidget(this);
    holder->setFixedSize(circleSize, circleSize);
    m_symbol = new SymbolView(symbol, symbolSize, holder);
    m_symbol->setTint(color);
    // The holder has no layout, so the symbol is centred by hand: (40 - 18) / 2 = 11 points on
    // each side.
    m_symbol->setGeometry((circleSize - symbolSize) / 2, (circleSize - symbolSize) / 2, symbolSize, symbolSize);
    row->addWidget(holder);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = secondaryText(title, TextStyle::callout, this);
    m_title->setWordWrap(false);
    QFont big = app::font(TextStyle::title2, QFont::Bold);
    // Tied to the body font's size, so a body of 10 points gives a value of 16.
    big.setPointSizeF(app::font(TextStyle::body).pointSizeF() * titleScale);
    m_value = plainLabel(QString::fromUtf8(StatsFormat::missing), TextStyle::title2, this, QFont::Bold);
    m_value->setFont(big);
    texts->addWidget(m_title);
    texts->addWidget(m_value);
    row->addLayout(texts, 1);
}

void StatNumber::setValue(const QString& value)
{
    m_value->setText(value);
}

QString StatNumber::title() const
{
    return m_title->text();
}

QString StatNumber::value() const
{
    return m_value->text();
}

void StatNumber::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_color;
    fill.setAlphaF(circleOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // The holder's geometry is in this widget's coordinates; the symbol's own would be relative to
    // the holder.
    const QWidget* holder = m_symbol->parentWidget();
    painter.drawEllipse(QRectF(holder->geometry()));
}

} // namespace velmora::app
