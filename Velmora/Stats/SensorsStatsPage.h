#pragma once

#include "Stats/StatsPage.h"
#include "System/SensorReading.h"

#include <optional>

class QGridLayout;
class QLabel;

namespace velmora::app {

class HistoryChart;
class Panel;
class UsageBar;

// A thermometer tile: a small tube filled to the temperature (full at
// 100 °C, never below 8 %), the title with its symbol and the value.
class ThermoTile : public QWidget {
    Q_OBJECT
public:
    static constexpr double tubeHeight = 56;

    ThermoTile(const QString& title, const QColor& color, const QString& symbol, QWidget* parent = nullptr);
    void setValue(std::optional<double> celsius);
    QString valueText() const;
    // The fill's height in points for a temperature.
    static double fillHeight(std::optional<double> celsius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    std::optional<double> m_value;
    QLabel* m_valueLabel;
};

// The sensors page: processor, SSD and battery tiles, their temperature
// history, every sensor as a labelled meter (or a note that there are
// none), and a note that fan speeds are not shown.
class SensorsStatsPage : public StatsPage {
    Q_OBJECT
public:
    explicit SensorsStatsPage(StatsModel& model, QWidget* parent = nullptr);

    // What is shown, for tests.
    QStringList tileValues() const;
    bool showsEmptyState() const;
    // The temperature history panel; hidden while there is neither a sensor
    // nor a temperature to wait for.
    bool showsHistory() const;
    QList<std::pair<QString, QString>> sensorRows() const;

protected:
    void refresh() override;

private:
    QList<ThermoTile*> m_tiles;
    HistoryChart* m_chart;
    Panel* m_history;
    Panel* m_empty;
    Panel* m_all;
    QGridLayout* m_grid;
    QList<UsageBar*> m_bars;
};

} // namespace velmora::app
