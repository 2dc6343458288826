/*
 * Shows the battery as a charge ring with text rows, two history charts and health rows, or a
 * single panel when the model reports no battery. The constructor builds both alternatives once,
 * and refresh() then switches their visibility and pushes the model's current values into the
 * existing widgets. The read-back methods ask those widgets rather than the model, so they tell
 * what was last drawn.
 */
#include "Stats/BatteryStatsPage.h"

#include "Design/Typography.h"
#include "Stats/HistoryChart.h"
#include "Stats/InfoRow.h"
#include "Stats/Panel.h"
#include "Stats/ReflowRow.h"
#include "Stats/Ring.h"
#include "Stats/StatsModel.h"
#include "Stats/StatsTexts.h"
#include "Store/Localization.h"
#include "Store/NumberText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace velmora::app {

namespace {
constexpr int chargeChartHeight = 150;
constexpr int powerChartHeight = 110;
} // namespace

BatteryStatsPage::BatteryStatsPage(StatsModel& model, QWidget* parent) : StatsPage(model, StatsModule::battery, parent)
{
    m_none = addPanel();
    m_none->contentLayout()->addWidget(secondaryText(L("This Mac has no battery."), TextStyle::callout, m_none));

    m_full = new QWidget(this);
    auto* full = new QVBoxLayout(m_full);
    full->setContentsMargins(0, 0, 0, 0);
    full->setSpacing(16);
    auto* summary = new Panel(QString(), m_full);
    m_ring = new Ring(Ring::pageSize, Ring::pageSpan, Ring::pageLine, summary);
    auto* rowsPart = new QWidget(summary);
    m_rowLayout = new QVBoxLayout(rowsPart);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(8);
    summary->contentLayout()->addWidget(new ReflowRow(m_ring, rowsPart, 22, summary));
    full->addWidget(summary);

    auto* charge = new Panel(L("Charge history"), m_full);
    // Charge is a percentage, so its chart is given 100 as a fixed maximum. Power has no natural
    // ceiling, so the chart below gets nullopt there and a formatter that rounds to whole watts.
    m_charge = new HistoryChart(chargeChartHeight, 100.0, {}, charge);
    charge->contentLayout()->addWidget(m_charge);
    full->addWidget(charge);

    auto* power = new Panel(L("Power history"), m_full);
    m_power = new HistoryChart(
        powerChartHeight, std::nullopt, [](double value) { return formatDecimal(value, 0) + QStringLiteral(" W"); },
        power);
    power->contentLayout()->addWidget(m_power);
    full->addWidget(power);

    auto* health = new Panel(L("Health"), m_full);
    m_healthLayout = new QVBoxLayout;
    m_healthLayout->setSpacing(0);
    health->contentLayout()->addLayout(m_healthLayout);
    full->addWidget(health);
    stack()->addWidget(m_full);
    finish();
}

void BatteryStatsPage::refresh()
{
    // One copy of the status serves the whole pass. When it is empty the method stops after
    // switching panels, so the hidden widgets keep the values of the last battery reading.
    const std::optional<BatteryStatus> battery = m_model.battery();
    m_none->setVisible(!battery);
    m_full->setVisible(battery.has_value());
    if (!battery)
        return;
    // The ring takes a share of one, so 80 percent becomes a segment of 0.8, while the colour is
    // chosen from the whole number.
    m_ring->setSegments({{double(battery->percent) / 100.0, StatsTexts::batteryLevelColor(battery->percent)}});
    m_ring->setTexts(QString::number(battery->percent) + u'%', StatsTexts::batteryCaption(*battery));
    showRows(m_rowLayout, m_rows, StatsTexts::batteryRows(*battery), m_full);
    showRows(m_healthLayout, m_health, StatsTexts::batteryHealthRows(*battery), m_full);
    m_charge->setSeries({{QString(), m_model.batteryHistory().points(), StatsPalette::lime()}});
    QList<StatPoint> power = m_model.batteryPowerHistory().points();
    // The chart shows how much power flows, not its direction: -12.5 and 12.5 are both drawn as
    // 12.5. The loop changes a local list, so the model's history keeps its signs.
    for (StatPoint& point : power)
        point.value = std::abs(point.value);
    m_power->setSeries({{QString(), power, StatsPalette::amber()}});
}

bool BatteryStatsPage::showsNoBattery() const
{
    // isHidden() reads the panel's own flag, so the answer holds even while the page itself is not
    // on screen.
    return !m_none->isHidden();
}

QString BatteryStatsPage::ringText() const
{
    return m_ring->centreText();
}

QString BatteryStatsPage::ringCaption() const
{
    return m_ring->caption();
}

QColor BatteryStatsPage::ringColor() const
{
    // Before the ring has a segment the result is an invalid QColor, since constFirst() must not
    // be called on an empty list.
    return m_ring->segments().isEmpty() ? QColor() : m_ring->segments().constFirst().color;
}

QList<std::pair<QString, QString>> BatteryStatsPage::rows() const
{
    return rowTexts(m_rows);
}

QList<std::pair<QString, QString>> BatteryStatsPage::healthRows() const
{
    return rowTexts(m_health);
}

} // namespace velmora::app
