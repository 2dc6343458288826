/*
 * Lays out one speed test tile and fills it from a Gauge. The constructor creates empty labels and
 * a hidden spinner, and setGauge() then replaces all the visible content at once, so a tile can be
 * reused for each new state of the test.
 */
#include "Network/SpeedGauge.h"

#include "Design/RowPainting.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace velmora::app {

namespace {

constexpr int spinnerWidth = 28;

} // namespace

SpeedGauge::SpeedGauge(QWidget* parent) : Card(padding, parent)
{
    contentLayout()->setSpacing(spacing);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    const QFont titleFont = app::font(TextStyle::callout, QFont::DemiBold);
    m_symbol = new SymbolView(QString(), QFontMetrics(titleFont).height(), this);
    heading->addWidget(m_symbol);
    m_title = plainLabel(QString(), TextStyle::callout, this, QFont::DemiBold);
    heading->addWidget(m_title, 1);
    contentLayout()->addLayout(heading);

    auto* reading = new QHBoxLayout;
    reading->setSpacing(4);
    QFont big = app::font(TextStyle::body, QFont::Bold);
    // Scales from the body font: 13 points become 34. The font must be sized in points, as one
    // sized in pixels reports -1 here.
    big.setPointSizeF(big.pointSizeF() * valueScale);
    m_value = new QLabel(this);
    m_value->setTextFormat(Qt::PlainText);
    m_value->setFont(RowPainting::numeric(big));
    reading->addWidget(m_value, 0, Qt::AlignBottom);
    m_unit = secondaryText(QString(), TextStyle::body, this);
    m_unit->setWordWrap(false);
    // Sits on the value's baseline: the value's descent lifts it.
    m_unit->setContentsMargins(0, 0, 0, QFontMetrics(big).descent() - QFontMetrics(m_unit->font()).descent());
    reading->addWidget(m_unit, 0, Qt::AlignBottom);
    m_spinner = new QProgressBar(this);
    // An empty range makes the progress bar a busy indicator with no percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(spinnerWidth, 6);
    reading->addWidget(m_spinner, 0, Qt::AlignVCenter);
    reading->addStretch(1);
    contentLayout()->addLayout(reading);
    // Hidden explicitly, so it does not appear with the tile before setGauge() has run.
    m_spinner->hide();
}

void SpeedGauge::setGauge(const NetworkTexts::Gauge& gauge)
{
    // Kept whole, so gauge() returns exactly what the tile shows.
    m_gauge = gauge;
    m_symbol->setSymbol(gauge.symbol);
    m_symbol->setTint(gauge.color);
    m_title->setText(gauge.title);
    // The palette is copied, changed and set again, which leaves the title's other colour roles as
    // they were.
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, gauge.color);
    m_title->setPalette(palette);
    m_value->setText(gauge.value);
    m_unit->setText(gauge.unit);
    m_spinner->setVisible(gauge.active);
}

} // namespace velmora::app
