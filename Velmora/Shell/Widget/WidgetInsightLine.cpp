/*
 * Lays a symbol and a wrapping title in a row inside a button that paints nothing itself. Data
 * comes in through setInsight, which keeps the insight and pushes its severity's look into both
 * children; symbol() and color() read it back from the symbol view. Sizes are asked of the layout,
 * so the line's height follows the wrapped title.
 */
#include "Shell/Widget/WidgetInsightLine.h"

#include "Design/SeverityLook.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"

#include <QBoxLayout>
#include <QLabel>

namespace velmora::app {

namespace {
constexpr int spacing = 6;
} // namespace

WidgetInsightLine::WidgetInsightLine(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    const QFont caption = app::font(TextStyle::caption, QFont::DemiBold);
    m_symbol = new SymbolView(QString(), QFontMetrics(caption).height(), this);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    m_title = plainLabel(QString(), TextStyle::caption, this, QFont::DemiBold);
    m_title->setWordWrap(true);
    // Word wrap sets no limit on lines, so the height is capped at two line spacings.
    m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * maximumLines);
    row->addWidget(m_title, 1);
    // Mouse events fall through the children, so a click on the symbol or title reaches the
    // button.
    for (QWidget* child : {static_cast<QWidget*>(m_symbol), static_cast<QWidget*>(m_title)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WidgetInsightLine::setInsight(const Insight& insight)
{
    m_insight = insight;
    const SeverityLook look = SeverityLook::of(insight.severity);
    m_symbol->setSymbol(look.symbol);
    m_symbol->setTint(look.color);
    m_title->setText(insight.title);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(look.color.name()));
    setText(insight.title);
    setAccessibleName(insight.title);
    // A new title may wrap to another number of lines, so the surrounding layout must ask again.
    updateGeometry();
}

QString WidgetInsightLine::symbol() const
{
    return m_symbol->symbol();
}

QColor WidgetInsightLine::color() const
{
    return m_symbol->tint();
}

QSize WidgetInsightLine::sizeHint() const
{
    return layout()->sizeHint();
}

QSize WidgetInsightLine::minimumSizeHint() const
{
    return layout()->minimumSize();
}

int WidgetInsightLine::heightForWidth(int width) const
{
    return layout()->heightForWidth(width);
}

void WidgetInsightLine::paintEvent(QPaintEvent*)
{
    // Borderless: only the symbol and the title are drawn.
}

} // namespace velmora::app
