#pragma once

#include "AppModel/SettingsAccess.h"
#include "Design/Feature.h"
#include "Design/SidebarItem.h"
#include "Shell/DiskSpace.h"
#include "System/HealthAlert.h"
#include "System/Insight.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velmora::app {

// One card of the home screen's task grid.
struct TaskCard {
    Feature feature;
    QString action;
    SidebarItem target;
    bool operator==(const TaskCard&) const = default;
};

// What the free-space card shows, worked out from one DiskSpace reading.
struct FreeSpaceCard {
    bool warning = false;
    // "Unknown", or "<free> free of <total>".
    QString text;
    // Absent values show no bar.
    bool showsBar = false;
    qint64 barValue = 0;
    qint64 barTotal = 1;
    // "Free Up Space" is offered only while the warning holds.
    bool showsFreeUpSpace = false;
    bool operator==(const FreeSpaceCard&) const = default;
};

// What the folders card shows.
struct FoldersCard {
    int count = 0;
    // "%@ folder(s)" or "None yet".
    QString text;
    bool operator==(const FoldersCard&) const = default;
};

// The insight banner: the first insight that needs attention and how many
// others the health monitor holds.
struct InsightBanner {
    Insight insight;
    // Every other insight, whatever its severity.
    int others = 0;
    // "+%@ more", empty while the insight is the only one.
    QString more;
    bool operator==(const InsightBanner&) const = default;
};

// What the health card shows.
struct HealthCard {
    // The insights that are warnings or worse, and the critical alerts that
    // no such insight already names.
    int attentionCount = 0;
    // "%@ thing(s) to look at" or "All good".
    QString text;
    bool operator==(const HealthCard&) const = default;
};

// The state of the home screen: the greeting of the moment, the free space of
// the home volume (read when the page comes on screen, no timer), the health
// monitor's insights, the folder count of the authorised folders, and the
// navigation its cards ask for.
// Lives on the main thread; changes nothing but through its signals.
class HomeModel : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    using DiskReader = std::function<DiskSpace()>;
    using InsightsReader = std::function<QList<Insight>()>;
    using AlertsReader = std::function<QList<HealthAlert>()>;

    // `readInsights` gives the health monitor's insights as they stand; none
    // are read without it.
    HomeModel(SettingsAccess settings, Clock clock, DiskReader readDisk, InsightsReader readInsights = {},
              QObject* parent = nullptr);

    // "Good morning" 05:00–11:59, "Good afternoon" 12:00–17:59, else "Good evening";
    // the hour is taken in local time.
    static QString greeting(const QDateTime& now);
    QString greeting() const;

    static QList<TaskCard> taskCards();
    static FreeSpaceCard freeSpaceCard(const DiskSpace& disk);
    static FoldersCard foldersCard(const QStringList& authorizedDirectories);
    // None while no insight needs attention.
    static std::optional<InsightBanner> insightBanner(const QList<Insight>& insights);
    // A critical alert counts unless an insight that needs attention opens
    // the same screen (the low-space insight and the full-disk alert are one
    // thing to look at).
    static HealthCard healthCard(const QList<Insight>& insights, const QList<HealthAlert>& alerts = {});

    const DiskSpace& disk() const { return m_disk; }
    FreeSpaceCard freeSpaceCard() const { return freeSpaceCard(m_disk); }
    FoldersCard foldersCard() const;
    std::optional<InsightBanner> insightBanner() const { return insightBanner(insights()); }
    HealthCard healthCard() const { return healthCard(insights(), m_readAlerts ? m_readAlerts() : QList<HealthAlert>{}); }
    // The alerts as they stand, which the health card counts too; none
    // are read without it.
    void setAlertsReader(AlertsReader readAlerts) { m_readAlerts = std::move(readAlerts); }

    // Reads the home volume again; called each time the page comes on screen.
    void refreshDisk();
    // The settings were published anew (the folder count may have changed).
    void settingsChanged();
    // The health monitor published new insights, or the alerts changed.
    void insightsChanged();

    // Card actions.
    void openTask(const TaskCard& card);
    void freeUpSpace();
    // The banner and the health card open Insights.
    void openInsights();

signals:
    void changed();
    void navigate(velmora::app::SidebarItem item);

private:
    QList<Insight> insights() const;

    SettingsAccess m_settings;
    Clock m_clock;
    DiskReader m_readDisk;
    InsightsReader m_readInsights;
    AlertsReader m_readAlerts;
    DiskSpace m_disk;
};

} // namespace velmora::app
