#pragma once

#include "Design/SidebarItem.h"
#include "Health/HealthMetric.h"
#include "Shell/DiskSpace.h"
#include "System/Insight.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class QSettings;

namespace velmora::app {

class AppModel;
class HealthMonitor;
class WidgetHealth;

// The state the menu-bar panel and the desktop panel share: the chosen
// metrics (stored in the user defaults), the claims on live readings and the
// way into a tool of the main window. One instance serves both panels, so a
// change made in one shows in the other. Main thread only.
class WidgetModel : public QObject {
    Q_OBJECT
public:
    static constexpr auto metricsKey = "widget.metrics";
    static constexpr auto defaultMetrics = "freeSpace,ssdTemperature,battery,latency";
    // The main window is given this long to show its screen before the
    // metric is selected in it.
    static constexpr int metricSelectionDelayMs = 200;

    using DiskReader = std::function<DiskSpace()>;
    using BatteryCheck = std::function<bool()>;
    using AdminCheck = std::function<bool()>;

    // `defaults` and `app` must outlive the model. `readDisk` reads the
    // volume of the home folder (DiskSpace::current when none is given);
    // `hasBattery` tells whether the machine has an internal battery (read
    // from the power supplies when none is given); `logNeedsAdmin` whether
    // an NVMe disk keeps its health log from this user (asked of the disks
    // when none is given).
    WidgetModel(QSettings& defaults, AppModel& app, DiskReader readDisk = {}, BatteryCheck hasBattery = {},
                AdminCheck logNeedsAdmin = {}, QObject* parent = nullptr);

    // The health monitor, not owned; none until it exists. Claims already
    // made are not moved to a new monitor.
    void setHealth(WidgetHealth* health);
    // The application's health monitor, not owned: the health the panels
    // show, whose new readings and insights they follow, and whose live
    // badge they carry.
    void setMonitor(HealthMonitor& monitor);
    // The monitor given to setMonitor; null before.
    HealthMonitor* monitor() const { return m_monitor; }

    // The monitor's reading, none without one.
    std::optional<SystemSnapshot> reading() const;
    // The first of the monitor's insights that needs attention (a warning or
    // worse), none without one.
    std::optional<Insight> warning() const;
    // What the tiles show: the monitor's reading (an empty one without it),
    // its free space read from the home volume at the call, as the home
    // screen reads it; the monitor's own free space only when that read fails.
    SystemSnapshot shownReading() const;
    // What a tile says while its metric has no value: "No battery" for the
    // battery of a machine without one; once the monitor's reading lacks it,
    // why it cannot give it: "No sensor" for the SSD temperature, "Needs
    // admin rights" (or "Not reported" where no disk keeps a log) for the
    // SSD wear, "Not measured here" for the startup time and "No
    // connection" for the internet delay; "Not available yet" otherwise.
    QString unavailableText(HealthMetric metric) const;
    // The monitor's reading or insights changed.
    void notifyReading() { emit readingChanged(); }

    // The chosen metrics decoded from "widget.metrics" (the default four
    // when the key is absent or holds no text).
    QList<HealthMetric> chosen() const;
    // Adds or removes `metric` and stores the choice in canonical order.
    void setChosen(HealthMetric metric, bool on);

    // A panel's claim on live readings, passed on to the monitor.
    void startLive();
    void stopLive();

    // Selects `item` in the main window; with a metric, selects that in the
    // monitor metricSelectionDelayMs later, once the tool is on screen.
    void showInApp(SidebarItem item, std::optional<HealthMetric> metric = std::nullopt);

signals:
    void chosenChanged();
    void readingChanged();

private:
    QSettings& m_defaults;
    AppModel& m_app;
    DiskReader m_readDisk;
    BatteryCheck m_hasBattery;
    AdminCheck m_logNeedsAdmin;
    WidgetHealth* m_health = nullptr;
    HealthMonitor* m_monitor = nullptr;
};

} // namespace velmora::app
