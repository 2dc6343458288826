#pragma once

#include "AppModel/WatchService.h"
#include "Health/AlertsModel.h"
#include "Support/AppFixture.h"
#include "Support/FakeNotificationServer.h"
#include "Support/PrivateBus.h"
#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace velmora::test {

inline const QDateTime kAlertsStart(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);

inline HealthAlert alert(const char* id, HealthSeverity severity,
                         HealthAlert::Target target = HealthAlert::Target::freeUpSpace)
{
    return {QString::fromLatin1(id), severity, QStringLiteral("Title of ") + QString::fromLatin1(id),
            QStringLiteral("Body of ") + QString::fromLatin1(id), target};
}

// What the alert probe finds, set by the test and read on the pool. A held
// probe waits until release(): a check that stays busy.
class FixtureProbe {
public:
    void set(QList<HealthAlert> alerts)
    {
        std::lock_guard lock(m_mutex);
        m_alerts = std::move(alerts);
    }
    void hold() { m_held = true; }
    void release()
    {
        m_held = false;
        m_gate.release(1000);
    }
    int calls() const { return m_calls; }

    app::AlertsModel::Probe probe()
    {
        return [this](const QDateTime&) {
            ++m_calls;
            if (m_held)
                m_gate.acquire();
            std::lock_guard lock(m_mutex);
            return m_alerts;
        };
    }

private:
    std::mutex m_mutex; // guards m_alerts
    QList<HealthAlert> m_alerts;
    std::atomic<bool> m_held = false;
    std::atomic<int> m_calls = 0;
    QSemaphore m_gate;
};

// An application model with a watch service on a private session bus, a
// recording notification server on it (unless `withServer` is false: then
// notifications are refused), and an alerts model over a fixture probe and
// a clock the test sets.
class AlertsFixture : public ::testing::Test {
protected:
    AppFixture app;
    PrivateBus bus{testRoot(), "DBUS_SESSION_BUS_ADDRESS"};
    QDBusConnection serverConnection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("server"));
    QDBusConnection appConnection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("app"));
    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<app::WatchService> watch;
    FixtureProbe probe;
    QDateTime now = kAlertsStart;
    std::unique_ptr<app::AlertsModel> model;

    void SetUp() override
    {
        ASSERT_FALSE(bus.address().isEmpty());
        server = std::make_unique<FakeNotificationServer>(serverConnection);
        ASSERT_TRUE(server->isRegistered());
        app.make();
        makeWatch(true);
        model = makeModel();
    }

    void TearDown() override
    {
        model.reset();
        watch.reset();
        server.reset();
        for (const char* name : {"server", "app"})
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
    }

    // A new watch service; with `settle`, once it knows whether
    // notifications are allowed.
    void makeWatch(bool settle)
    {
        if (model)
            model->setWatchService(nullptr);
        watch = std::make_unique<app::WatchService>(*app.model, appConnection,
                                                    AutostartEntry(app.folder.home() + QStringLiteral("/.config")));
        watch->setExecutable(QStringLiteral("/opt/quenfold/quenfold"));
        if (model)
            model->setWatchService(watch.get());
        if (settle) {
            ASSERT_TRUE(waitFor([&] { return watch->notificationsAllowed().has_value(); }));
        }
    }

    std::unique_ptr<app::AlertsModel> makeModel()
    {
        auto made = std::make_unique<app::AlertsModel>(*app.model, probe.probe());
        made->setWatchService(watch.get());
        made->setClock([this] { return now; }, QTimeZone::utc());
        return made;
    }

    QSettings& defaults() { return *app.defaults; }

    // Runs one whole check and waits until every notification it posted
    // has reached the server.
    void runCheck()
    {
        model->check();
        ASSERT_TRUE(waitFor([&] { return model->work().isFinished(); }));
        flush();
    }

    // A round trip to the server over the posting connection: the server
    // handles one sender's calls in order.
    void flush()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetServerInformation"));
        QDBusPendingCall pending = appConnection.asyncCall(call);
        ASSERT_TRUE(waitFor([&] { return pending.isFinished(); }));
        QCoreApplication::processEvents();
    }
};

} // namespace velmora::test
