/*
 * Lays out a tile from child widgets and paints only the background itself. The symbol, title and
 * tint are fixed at construction; setValue later changes the value label alone.
 */
#include "Design/StatTile.h"

#include "Design/Brand.h"
#include "Design/CircledSymbol.h"
#include "Design/FittedLabel.h"
#include "Design/Typography.h"

#include <QBoxLayout>
#include <QPainter>

namespace velmora::app {

StatTile::StatTile(const QString& title, const QString& value, std::optional<QString> symbol, const QColor& tint,
                   QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    // Without a symbol no badge is made or given room: m_badge stays null and the texts start at
    // the left margin.
    if (symbol) {
        auto* badge = new CircledSymbol(*symbol, symbolFrame, 15, this);
        badge->setTint(tint);
        m_badge = badge;
        row->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    m_value = new FittedLabel(value, this);
    m_value->setFont(app::font(TextStyle::title3, QFont::DemiBold));
    m_title = new FittedLabel(title, this);
    m_title->setFont(app::font(TextStyle::caption));
    makeSecondary(m_title);
    column->addWidget(m_value);
    column->addWidget(m_title);
    // The stretch gives the texts all the width the badge leaves.
    row->addLayout(column, 1);
}

void StatTile::setValue(const QString& value)
{
    m_value->setText(value);
}

void StatTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Tinting with the palette's text colour makes the ground slightly darker on a light theme and
    // slightly lighter on a dark one.
    painter.setBrush(withOpacity(palette().color(QPalette::WindowText), 0.045));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace velmora::app
