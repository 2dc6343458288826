/*
 * Shows the model's temperatures as three thermometer tiles, a shared history chart and one meter
 * per sensor. The constructor builds the panels once, and refresh() then fills them: the tiles
 * take the last point of each history, the chart takes the whole histories, and the meters grow or
 * shrink in number with the sensor list. The read-back functions at the end report what the
 * widgets hold, not what the model holds, so they reflect the last refresh().
 */
#include "Stats/SensorsStatsPage.h"

#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Stats/HistoryChart.h"
#include "Stats/Panel.h"
#include "Stats/SegmentedMeter.h"
#include "Stats/StatsFormat.h"
#include "Stats/StatsGrid.h"
#include "Stats/StatsModel.h"
#include "Store/Localization.h"
#include "Store/NumberText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace velmora::app {

namespace {
constexpr double tubeWidth = 12;
constexpr double tubeOpacity = 0.12;
constexpr double fillTopOpacity = 0.5;
constexpr double smallestFill = 0.08;
constexpr double fullScale = 100;  // °C at which the tube is full
constexpr double meterFull = 110;  // °C at which a sensor's meter is full
constexpr int meterCells = 20;
constexpr int symbolSize = 14;

QColor cpuColor() { return StatsPalette::coral(); }
QColor ssdColor() { return StatsPalette::sky(); }
QColor batteryColor() { return StatsPalette::lime(); }

QString degrees(double celsius)
{
    return formatDecimal(celsius, 0) + QStringLiteral(" °C");
}

// Histories run oldest first, so the last point is the latest. StatHistory skips absent values, so
// this can be the temperature of an earlier reading. The emptiness test comes first because
// constLast() needs at least one point.
std::optional<double> newest(const StatHistory& history)
{
    return history.isEmpty() ? std::nullopt : std::optional(history.points().constLast().value);
}
} // namespace

ThermoTile::ThermoTile(const QString& title, const QColor& color, const QString& symbol, QWidget* parent)
    : QWidget(parent), m_color(color)
{
    auto* row = new QHBoxLayout(this);
    // The tube is painted, not laid out, so the margin has to keep its 12 points free, plus 14 of
    // space before the texts.
    row->setContentsMargins(int(tubeWidth) + 14, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(5);
    auto* icon = new SymbolView(symbol, symbolSize, this);
    icon->setTint(palette().color(QPalette::PlaceholderText));
    titleRow->addWidget(icon);
    titleRow->addWidget(secondaryText(title, TextStyle::callout, this));
    titleRow->addStretch();
    texts->addLayout(titleRow);
    m_valueLabel = plainLabel(QString::fromUtf8(StatsFormat::missing), TextStyle::title2, this, QFont::Bold);
    texts->addWidget(m_valueLabel);
    row->addLayout(texts, 1);
    // The texts alone may be lower than the tube, which would then be cut off at both ends.
    setMinimumHeight(int(tubeHeight));
}

double ThermoTile::fillHeight(std::optional<double> celsius)
{
    // With a 56-point tube, 50 °C fills 28 points, 5 °C is raised to the minimum of 4.48, and 120
    // °C stops at 56.
    const double fraction = celsius ? *celsius / fullScale : std::nan("");
    // Written as a negation because comparisons with NaN are false: an absent temperature thus
    // takes this branch too, as do negative ones.
    if (!(fraction >= smallestFill))
        return smallestFill * tubeHeight;
    return std::min(fraction, 1.0) * tubeHeight;
}

void ThermoTile::setValue(std::optional<double> celsius)
{
    // The number is kept beside its text because the fill height is worked out from it at each
    // paint.
    m_value = celsius;
    m_valueLabel->setText(celsius ? degrees(*celsius) : QString::fromUtf8(StatsFormat::missing));
    update();
}

QString ThermoTile::valueText() const
{
    return m_valueLabel->text();
}

void ThermoTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double top = (height() - tubeHeight) / 2;
    QColor tube = m_color;
    tube.setAlphaF(tubeOpacity);
    QPainterPath tubePath;
    tubePath.addRoundedRect(QRectF(0, top, tubeWidth, tubeHeight), tubeWidth / 2, tubeWidth / 2);
    painter.fillPath(tubePath, tube);
    const double fill = fillHeight(m_value);
    // y grows downwards, so the fill's top is found by going up from the tube's bottom: 50 °C
    // starts 28 points below the tube's top.
    const QRectF fillRect(0, top + tubeHeight - fill, tubeWidth, fill);
    // The fade spans the fill, not the tube: full colour at the bottom, half opacity at the fill's
    // own top, whatever the temperature.
    QLinearGradient gradient(fillRect.bottomLeft(), fillRect.topLeft());
    QColor faded = m_color;
    faded.setAlphaF(fillTopOpacity);
    gradient.setColorAt(0, m_color);
    gradient.setColorAt(1, faded);
    QPainterPath fillPath;
    // The radius may not exceed half the fill's height: the minimum fill of 4.48 points gets 2.24
    // instead of 6.
    fillPath.addRoundedRect(fillRect, std::min(tubeWidth / 2, fill / 2), std::min(tubeWidth / 2, fill / 2));
    painter.fillPath(fillPath, gradient);
}

SensorsStatsPage::SensorsStatsPage(StatsModel& model, QWidget* parent) : StatsPage(model, StatsModule::sensors, parent)
{
    QList<QWidget*> tiles;
    // The order matters: refresh() addresses these tiles by index, 0 for the processor, 1 for the
    // SSD and 2 for the battery.
    const std::tuple<QString, QColor, QString> tileKinds[] = {
        {L("Processor"), cpuColor(), QStringLiteral("cpu")},
        {L("SSD"), ssdColor(), QStringLiteral("internaldrive")},
        {L("Battery"), batteryColor(), QStringLiteral("battery.75percent")},
    };
    // Two lists result: m_tiles holds the tiles that refresh() updates, while the local one holds
    // the panels around them, which go into the grid.
    for (const auto& [title, color, symbol] : tileKinds) {
        auto* panel = new Panel(QString(), this);
        auto* tile = new ThermoTile(title, color, symbol, panel);
        panel->contentLayout()->addWidget(tile);
        m_tiles.append(tile);
        tiles.append(panel);
    }
    stack()->addWidget(statsGrid(tiles, 3, 10, this));

    m_history = addPanel(L("Temperature history"));
    m_history->contentLayout()->addWidget(new Legend(
        {{L("Processor"), cpuColor()}, {L("SSD"), ssdColor()}, {L("Battery"), batteryColor()}}, m_history));
    // The chart's value texts cut the decimals off instead of rounding, so 54.9 reads 54 °C.
    m_chart = new HistoryChart(HistoryChart::pageHeight, 100.0,
                               [](double value) { return QStringLiteral("%1 °C").arg(qint64(std::trunc(value))); },
                               m_history);
    m_history->contentLayout()->addWidget(m_chart);

    // This panel and m_all below take turns: refresh() shows the one or the other, depending on
    // whether the sensor list is empty.
    m_empty = addPanel();
    m_empty->contentLayout()->addWidget(
        secondaryText(L("This Mac does not report temperature sensors to apps."), TextStyle::callout, m_empty));
    m_all = addPanel(L("All sensors"));
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(12);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
    m_all->contentLayout()->addLayout(m_grid);
    // Fan speeds can be read here (hwmon's fanN_input is open to every user);
    // this screen just does not show them.
    stack()->addWidget(secondaryText(L("Fan speeds are not shown."), TextStyle::caption, this));
    finish();
}

void SensorsStatsPage::refresh()
{
    m_tiles[0]->setValue(newest(m_model.cpuTempHistory()));
    m_tiles[1]->setValue(newest(m_model.ssdTempHistory()));
    m_tiles[2]->setValue(newest(m_model.batteryTempHistory()));
    m_chart->setSeries({{QStringLiteral("cpu"), m_model.cpuTempHistory().points(), cpuColor()},
                        {QStringLiteral("ssd"), m_model.ssdTempHistory().points(), ssdColor()},
                        {QStringLiteral("battery"), m_model.batteryTempHistory().points(), batteryColor()}});

    const QList<SensorReading>& sensors = m_model.sensors();
    // A machine without sensors (and without a battery temperature) never
    // gets a reading: the note below says so, and no chart waits for one.
    const bool anyPoint = !m_model.cpuTempHistory().points().isEmpty() ||
                          !m_model.ssdTempHistory().points().isEmpty() ||
                          !m_model.batteryTempHistory().points().isEmpty();
    // Points in a history are enough to keep the chart, so it can appear together with the note
    // about missing sensors.
    m_history->setVisible(!sensors.isEmpty() || anyPoint);
    m_empty->setVisible(sensors.isEmpty());
    m_all->setVisible(!sensors.isEmpty());
    // Bars are reused from one refresh to the next, and only the difference in number is deleted
    // or created. Taking them from the end leaves the grid positions of the others valid; deleting
    // a widget also removes it from its layout.
    while (m_bars.size() > sensors.size())
        delete m_bars.takeLast();
    while (m_bars.size() < sensors.size()) {
        auto* bar = new UsageBar(meterCells, m_all);
        // Fills two columns row by row: the bar with index 5 goes to row 2, column 1. The position
        // comes from the list's size, so the bar must be placed before it is appended.
        m_grid->addWidget(bar, int(m_bars.size()) / 2, int(m_bars.size()) % 2);
        m_bars.append(bar);
    }
    // Both lists have the same length by now. 55 °C gives 0.5 and lights 10 of the 20 cells; above
    // 110 °C the meter stays full while the text still shows the temperature.
    for (qsizetype i = 0; i < sensors.size(); ++i)
        m_bars[i]->set(sensors[i].name, sensors[i].celsius / meterFull, degrees(sensors[i].celsius));
}

QStringList SensorsStatsPage::tileValues() const
{
    QStringList values;
    for (const ThermoTile* tile : m_tiles)
        values.append(tile->valueText());
    return values;
}

bool SensorsStatsPage::showsEmptyState() const
{
    // isHidden() reflects the panel's own flag as refresh() set it, even while the page is not on
    // screen, when isVisible() would be false.
    return !m_empty->isHidden();
}

bool SensorsStatsPage::showsHistory() const
{
    return !m_history->isHidden();
}

QList<std::pair<QString, QString>> SensorsStatsPage::sensorRows() const
{
    QList<std::pair<QString, QString>> rows;
    for (const UsageBar* bar : m_bars)
        rows.append({bar->label(), bar->valueText()});
    return rows;
}

} // namespace velmora::app
