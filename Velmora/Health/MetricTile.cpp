#include "Health/MetricTile.h"

#include "Design/Brand.h"
#include "Design/CircledSymbol.h"
#include "Design/FittedLabel.h"
#include "Design/Typography.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace velmora::app {

namespace {

struct Sizes {
    int spacing;
    int glyph;
    int frame;
    TextStyle valueStyle;
    int margin;
};

constexpr Sizes normalSizes{10, 15, 30, TextStyle::title3, 10};
constexpr Sizes compactSizes{8, 12, 24, TextStyle::callout, 8};
constexpr int compactTitleSpacing = 4;
constexpr int cornerRadius = 12;
constexpr double restingFill = 0.045;
constexpr double hoverFill = 0.08;

} // namespace

MetricTile::MetricTile(HealthMetric metric, const SystemSnapshot& snapshot, bool compact, QWidget* parent)
    : QAbstractButton(parent)
    , m_metric(metric)
    , m_compact(compact)
{
    const Sizes& sizes = compact ? compactSizes : normalSizes;
    setCursor(Qt::PointingHandCursor);
    setToolTip(L("Show the chart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Normal: the symbol, the reading over the name, and the chart hint.
    // Compact (the widget's narrow tiles): the symbol, the reading and the
    // hint, and under them the name across the whole tile, wrapping so that
    // a long name is never cut.
    auto* tile = new QVBoxLayout(this);
    tile->setContentsMargins(sizes.margin, sizes.margin, sizes.margin, sizes.margin);
    tile->setSpacing(compact ? compactTitleSpacing : 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(sizes.spacing);
    tile->addLayout(row);
    m_icon = new CircledSymbol(symbol(metric), sizes.frame, sizes.glyph, this);
    m_icon->setTint(tint(metric));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    m_value = new FittedLabel(QString(), this);
    m_value->setFont(app::font(sizes.valueStyle, QFont::DemiBold));
    m_value->setNumeric(true); // digits at one width, rolling up to a new reading
    column->addWidget(m_value);
    row->addLayout(column, 1);

    m_hint = new SymbolView(QStringLiteral("chart.xyaxis.line"), app::font(TextStyle::caption).pointSize() + 4, this);
    m_hint->setTint(palette().color(QPalette::PlaceholderText));
    // It keeps its place whether drawn or not; in a compact tile the
    // reading has that room until the pointer comes over the tile.
    QSizePolicy keep = m_hint->sizePolicy();
    keep.setRetainSizeWhenHidden(!compact);
    m_hint->setSizePolicy(keep);
    m_hint->setVisible(false);
    row->addWidget(m_hint, 0, Qt::AlignVCenter);

    if (compact) {
        auto* title = secondaryText(app::title(metric), TextStyle::caption, this);
        title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_title = title;
        tile->addWidget(m_title);
        // Tiles side by side are as high as the highest of them.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    } else {
        // A long name shrinks, then ends in an ellipsis, on its one line.
        auto* title = new FittedLabel(app::title(metric), this);
        title->setFont(app::font(TextStyle::caption));
        makeSecondary(title);
        m_title = title;
        column->addWidget(m_title);
    }

    // Clicks and hovering anywhere on the tile belong to it.
    for (QWidget* child : {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_value),
                           static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_hint)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    setSnapshot(snapshot);
}

void MetricTile::setSnapshot(const SystemSnapshot& snapshot)
{
    // The small widget tile says why it shows no figure; the insights screen
    // keeps the dash beside its other tiles.
    const bool explains = m_compact && !app::value(m_metric, snapshot);
    m_value->setNumeric(!explains);
    if (m_compact)
        m_value->setFont(explains ? app::font(TextStyle::caption) : app::font(compactSizes.valueStyle, QFont::DemiBold));
    m_value->setText(explains ? (m_unavailable.isEmpty() ? L("Not available yet") : m_unavailable)
                              : tileValue(m_metric, snapshot));
}

QString MetricTile::value() const
{
    return m_value->text();
}

bool MetricTile::showsHint() const
{
    return !m_hint->isHidden();
}

QSize MetricTile::sizeHint() const
{
    return layout()->sizeHint();
}

QSize MetricTile::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void MetricTile::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_hint->setVisible(hovering);
    update();
}

void MetricTile::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void MetricTile::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void MetricTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(palette().color(QPalette::WindowText), m_hovering ? hoverFill : restingFill));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

} // namespace velmora::app
