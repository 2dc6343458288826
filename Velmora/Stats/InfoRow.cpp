/*
 * Puts label and value at opposite ends of a row and paints the optional dot by hand in the left
 * margin. The swatch is set only in the constructor, which also sizes that margin, so dot and
 * margin agree.
 */
#include "Stats/InfoRow.h"

#include "Design/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace velmora::app {

namespace {
constexpr int rowPadding = 2;
constexpr int spacing = 6;
constexpr int swatchSize = 7;
} // namespace

InfoRow::InfoRow(const QString& label, const QString& value, const QColor& swatch, QWidget* parent)
    : QWidget(parent), m_swatch(swatch)
{
    auto* row = new QHBoxLayout(this);
    // With a valid swatch the margin is 7 + 6 = 13, leaving a gap of 6 between dot and label.
    row->setContentsMargins(swatch.isValid() ? swatchSize + spacing : 0, rowPadding, 0, rowPadding);
    row->setSpacing(spacing);
    m_label = plainLabel(label, TextStyle::callout, this);
    makeSecondary(m_label);
    m_value = plainLabel(value, TextStyle::callout, this, QFont::DemiBold);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_label);
    row->addStretch(1);
    row->addWidget(m_value);
}

void InfoRow::setValue(const QString& value)
{
    m_value->setText(value);
}

QString InfoRow::label() const
{
    return m_label->text();
}

QString InfoRow::value() const
{
    return m_value->text();
}

void InfoRow::paintEvent(QPaintEvent*)
{
    if (!m_swatch.isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_swatch);
    // Centred vertically: in a row 21 high the dot runs from 7 to 14.
    painter.drawEllipse(QRectF(0, height() / 2.0 - swatchSize / 2.0, swatchSize, swatchSize));
}

} // namespace velmora::app
