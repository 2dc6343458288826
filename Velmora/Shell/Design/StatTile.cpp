/*
 * Lays out a tile with an optional symbol badge beside a value above its title, on a faint rounded
 * background. Both texts are FittedLabels, so in a narrow tile they shrink and are then cut
 * instead of wrapping. After construction setValue() changes the value alone; the title and badge
 * stay as they were built.
 */
#include "Shell/Design/StatTile.h"

#include "Shell/Design/Brand.h"
#include "Shell/Design/FittedLabel.h"
#include "Shell/Design/SymbolIcon.h"
#include "Shell/Design/Typography.h"

#include <QBoxLayout>
#include <QPainter>

namespace velmora::app {

namespace {

// The symbol centred on a circle of its tint at 0.14.
class TintedCircle : public QWidget {
public:
    TintedCircle(const QString& symbol, const QColor& tint, QWidget* parent)
        : QWidget(parent)
        , m_symbol(symbol)
        , m_tint(tint)
    {
        // A fixed square keeps the ellipse a circle whatever height the row gets.
        setFixedSize(StatTile::symbolFrame, StatTile::symbolFrame);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(m_tint, 0.14));
        painter.drawEllipse(QRectF(rect()));
        // A 15-point symbol, centred.
        const QRectF glyph(rect().center().x() - 7, rect().center().y() - 7, 15, 15);
        SymbolIcon::paint(painter, glyph, m_symbol, m_tint);
    }

private:
    QString m_symbol;
    QColor m_tint;
};

} // namespace

StatTile::StatTile(const QString& title, const QString& value, std::optional<QString> symbol, const QColor& tint,
                   QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    // Without a symbol nothing is added in front, and the texts start at the tile's left margin.
    if (symbol) {
        m_badge = new TintedCircle(*symbol, tint, this);
        row->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    m_value = new FittedLabel(value, this);
    // The app:: prefix is needed because a plain font() here would find QWidget's own member,
    // which takes no text style.
    m_value->setFont(app::font(TextStyle::title3, QFont::DemiBold));
    m_title = new FittedLabel(title, this);
    m_title->setFont(app::font(TextStyle::caption));
    makeSecondary(m_title);
    column->addWidget(m_value);
    column->addWidget(m_title);
    // The stretch hands the width left by the badge to the texts, which sets how far they must
    // shrink.
    row->addLayout(column, 1);
}

void StatTile::setValue(const QString& value)
{
    // The label ignores an unchanged text, so repeated calls with the same value cause no new
    // layout or repaint.
    m_value->setText(value);
}

void StatTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Deriving the fill from the palette's text colour gives a slight contrast in both light and
    // dark themes. The badge and labels are child widgets, so they are painted over it.
    painter.setBrush(withOpacity(palette().color(QPalette::WindowText), 0.045));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace velmora::app
