#pragma once

#include "Stats/StatsPage.h"

#include <QDateTime>
#include <QStringList>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace velmora::app {

class FittedLabel;
class InfoRow;

// The clock page: the local time (refreshed every second while the page is
// visible), date and zone; the world clocks with their offsets from here,
// a searchable list to add a city and a button to remove one; when the
// machine started and how long it has run. It edits the model's world
// clock list, which the model saves.
class ClockStatsPage : public StatsPage {
    Q_OBJECT
public:
    explicit ClockStatsPage(StatsModel& model, QWidget* parent = nullptr);

    // What is shown, for tests: per world clock its city and offset text.
    QList<std::pair<QString, QString>> clockRows() const;
    QString localZoneText() const;
    QString dateText() const;
    QList<std::pair<QString, QString>> machineRows() const;
    bool isTicking() const;

    // The picker's rows for `search` ("New York — America/New_York").
    QStringList pickerRows(const QString& search) const;
    // Adds a zone unless listed; closes the picker and empties its search.
    void addZone(const QString& zoneId);
    // Removes every entry of `zoneId`.
    void removeZone(const QString& zoneId);
    void openPicker();
    bool isPickerOpen() const;

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();
    void rebuildClocks();
    void fillPicker();

    QTimer* m_timer;
    FittedLabel* m_time;
    QLabel* m_date;
    QLabel* m_zone;
    QVBoxLayout* m_clockList;
    QList<QWidget*> m_clockWidgets;
    QList<std::pair<QString, QLabel*>> m_clockTimes; // zone id, its time label
    QList<std::pair<QString, QString>> m_clockRows;
    QStringList m_shownZones;
    QPushButton* m_add;
    QFrame* m_picker;
    QLineEdit* m_search;
    QListWidget* m_zones;
    QStringList m_allZones;
    QVBoxLayout* m_machineLayout;
    QList<InfoRow*> m_machine;
};

} // namespace velmora::app
