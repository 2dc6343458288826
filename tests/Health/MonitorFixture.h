#pragma once

#include "Health/HealthMonitor.h"
#include "Support/AppFixture.h"
#include "Support/WaitFor.h"
#include "System/HealthHistoryStore.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <memory>

namespace velmora::test {

inline const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
inline const QDateTime kBoot = kNow.addSecs(-20'000);

// A stored reading of `date` after the boot at `boot`, with 50 GB free.
inline SystemSnapshot reading(const QDateTime& date, const QDateTime& boot)
{
    SystemSnapshot snapshot;
    snapshot.date = date;
    snapshot.bootTime = boot;
    snapshot.freeBytes = 50'000'000'000;
    return snapshot;
}

// A health monitor over a test folder, its clock at `now` and its probe
// reporting the boot `boot`; settings pages it opens are only recorded.
struct MonitorFixture : AppFixture {
    QDateTime now = kNow;
    QDateTime boot = kBoot;
    std::atomic<int> probes{0};
    QStringList opened;

    MonitorFixture()
    {
        health.now = [this] { return now; };
        health.snapshot = [this](bool, const QDateTime& at) {
            ++probes;
            return reading(at, boot);
        };
    }

    QString historyPath() const
    {
        return QFileInfo(databasePath).dir().filePath(QStringLiteral("health-history.json"));
    }

    // Writes `history` as the stored health history.
    void storeHistory(const QList<SystemSnapshot>& history)
    {
        QDir().mkpath(QFileInfo(historyPath()).path());
        HealthHistoryStore store(historyPath());
        for (const SystemSnapshot& snapshot : history)
            store.append(snapshot, 0);
    }

    std::unique_ptr<app::HealthMonitor> monitor()
    {
        if (!model)
            make();
        auto made = std::make_unique<app::HealthMonitor>(*model);
        made->setLinkOpener([this](const QString& link) {
            opened.append(link);
            return true;
        });
        return made;
    }

    // Waits until the monitor's check has ended.
    static bool checked(app::HealthMonitor& monitor)
    {
        return waitFor([&] { return !monitor.isChecking(); });
    }
};

} // namespace velmora::test
