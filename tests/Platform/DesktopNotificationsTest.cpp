/*
 * Tests the notification client against a fake server on a private message bus. Client and server
 * use separate connections but live in the same thread, so a call, its answer and a click arrive
 * only while waitUntil runs the event loop. A test posts, waits until the client knows the
 * server's id for the key, and then works with that id. Clicks and failures are gathered in the
 * fixture, where the tests inspect them.
 */
#include "Platform/DesktopNotifications.h"

#include "Support/FakeNotificationServer.h"
#include "Support/PrivateBus.h"
#include "Support/TestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::FakeNotificationServer;
using test::PrivateBus;

bool waitUntil(const std::function<bool()>& done, int limitMs = 5000)
{
    QDeadlineTimer deadline(limitMs);
    // The condition is tested before the deadline, so one that already holds returns true without
    // handling a single event. Otherwise each round handles pending events and then sleeps
    // briefly, until the limit is reached.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

struct Clicked {
    QString key;
    QHash<QString, QString> userInfo;
};

class DesktopNotificationsTest : public ::testing::Test {
protected:
    // The bus must stay the first member: the two connections below take its address while they
    // are being constructed, and members are built in the order of their declaration.
    PrivateBus bus{test::testRoot(), "DBUS_SESSION_BUS_ADDRESS"};
    QDBusConnection serverConnection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("server"));
    QDBusConnection clientConnection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("client"));
    QList<Clicked> clicks;
    QStringList failures;

    // Qt keeps a named connection open for the whole process until it is disconnected. Without
    // this, the next test would ask for "server" and get the old connection to a bus that is gone.
    // The name "stranger" is opened in one test alone.
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
    }

    std::unique_ptr<DesktopNotifications> makeClient()
    {
        auto client = std::make_unique<DesktopNotifications>(clientConnection, QStringLiteral("Quenfold"),
                                                             QStringLiteral("quenfold"));
        // The client is also the context object, so the connection ends with it. The handlers
        // write to the fixture, which outlives the client held by a test.
        QObject::connect(client.get(), &DesktopNotifications::activated, client.get(),
                         [this](const QString& key, const QHash<QString, QString>& info) {
                             clicks.append({key, info});
                         });
        QObject::connect(client.get(), &DesktopNotifications::failed, client.get(),
                         [this](const QString& key, const QString&) { failures.append(key); });
        return client;
    }

    static DesktopNotification notification(const QString& key, const QString& title, bool sound,
                                            QHash<QString, QString> info = {})
    {
        return DesktopNotification{key, title, QStringLiteral("body of ") + title, sound, std::move(info)};
    }
};

TEST_F(DesktopNotificationsTest, PostsAndReplacesByKey)
{
    ASSERT_TRUE(!bus.address().isEmpty());
    FakeNotificationServer server(serverConnection);
    ASSERT_TRUE(server.isRegistered());
    auto client = makeClient();

    client->post(notification(QStringLiteral("new-files-/d"), QStringLiteral("first"), false));
    // The id stays 0 until the server has answered. The third post can replace the first
    // notification only if that id is known by then, and waiting after each post also fixes the
    // order of the recorded calls.
    ASSERT_TRUE(waitUntil([&] { return client->serverId(QStringLiteral("new-files-/d")) != 0; }));
    client->post(notification(QStringLiteral("alert-disk-full"), QStringLiteral("alert"), true));
    ASSERT_TRUE(waitUntil([&] { return client->serverId(QStringLiteral("alert-disk-full")) != 0; }));
    client->post(notification(QStringLiteral("new-files-/d"), QStringLiteral("second"), false));
    // The key already has an id from the first post, so waiting for a nonzero id would end at
    // once. The number of calls shows that the third one has arrived.
    ASSERT_TRUE(waitUntil([&] { return server.calls().size() == 3; }));

    const auto& calls = server.calls();
    EXPECT_EQ(calls[0].appName, QStringLiteral("Quenfold"));
    EXPECT_EQ(calls[0].summary, QStringLiteral("first"));
    EXPECT_EQ(calls[0].body, QStringLiteral("body of first"));
    EXPECT_EQ(calls[0].replacesId, 0u);
    // Actions travel as pairs of key and label. This one pair, with an empty label, makes a click
    // on the notification itself come back as "default".
    EXPECT_EQ(calls[0].actions, (QStringList{QStringLiteral("default"), QString()}));
    // A silent post must ask for silence and name no sound, while the post with sound names one,
    // as checked for the second call.
    EXPECT_TRUE(calls[0].hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_FALSE(calls[0].hints.contains(QStringLiteral("sound-name")));
    EXPECT_EQ(calls[0].hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("quenfold"));
    EXPECT_EQ(calls[1].replacesId, 0u);
    EXPECT_EQ(calls[1].hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
    // The second post of the same key replaces the first notification.
    EXPECT_EQ(calls[2].replacesId, calls[0].answeredId);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(DesktopNotificationsTest, ClickFromTheServerCarriesOurUserInfo)
{
    ASSERT_TRUE(!bus.address().isEmpty());
    FakeNotificationServer server(serverConnection);
    auto client = makeClient();
    const QHash<QString, QString> info{{QStringLiteral("folder"), QStringLiteral("/home/u/Downloads")}};
    client->post(notification(QStringLiteral("new-files-/home/u/Downloads"), QStringLiteral("t"), false, info));
    ASSERT_TRUE(waitUntil([&] { return client->serverId(QStringLiteral("new-files-/home/u/Downloads")) != 0; }));
    // The server reports a click by this number alone, so the client has to find the key and the
    // user info again from what it kept when posting.
    const uint id = client->serverId(QStringLiteral("new-files-/home/u/Downloads"));

    server.invoke(id);
    ASSERT_TRUE(waitUntil([&] { return !clicks.isEmpty(); }));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0].key, QStringLiteral("new-files-/home/u/Downloads"));
    EXPECT_EQ(clicks[0].userInfo, info);
}

TEST_F(DesktopNotificationsTest, IgnoresForeignSendersUnknownIdsAndOtherActions)
{
    ASSERT_TRUE(!bus.address().isEmpty());
    FakeNotificationServer server(serverConnection);
    auto client = makeClient();
    client->post(notification(QStringLiteral("k"), QStringLiteral("t"), false,
                              {{QStringLiteral("folder"), QStringLiteral("/x")}}));
    ASSERT_TRUE(waitUntil([&] { return client->serverId(QStringLiteral("k")) != 0; }));
    const uint id = client->serverId(QStringLiteral("k"));

    // Another program on the bus sends the server's signal with our id.
    QDBusConnection stranger = QDBusConnection::connectToBus(bus.address(), QStringLiteral("stranger"));
    // The id and the signal are right and only the sender differs, so this click can be told apart
    // by nothing else.
    FakeNotificationServer::invokeFrom(stranger, id);
    // The server itself, for an id it never gave us and for a button action.
    server.invoke(id + 100);
    server.invoke(id, QStringLiteral("other"));
    // A last real click, so that everything before it has been delivered.
    server.invoke(id);
    ASSERT_TRUE(waitUntil([&] { return !clicks.isEmpty(); }));
    QCoreApplication::processEvents();
    // One click came from the server with the right id and the default action. Had one of the
    // three others been accepted too, the count would be higher.
    EXPECT_EQ(clicks.size(), 1);
}

TEST_F(DesktopNotificationsTest, AvailabilityIsWhetherAServerAnswers)
{
    ASSERT_TRUE(!bus.address().isEmpty());
    auto client = makeClient();
    // Empty means that no answer has come yet, which a plain bool could not tell from the answer
    // false.
    std::optional<bool> answer;
    client->checkAvailable([&](bool available, const QString&) { answer = available; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);

    // Without a server, posting fails and says so.
    client->post(notification(QStringLiteral("k"), QStringLiteral("t"), false));
    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));
    // The failure is reported under the key of the post, and once only.
    EXPECT_EQ(failures, QStringList{QStringLiteral("k")});

    FakeNotificationServer server(serverConnection);
    // Without the reset the next wait would end at once on the old answer. The same client is
    // asked again, so it must notice a server that appeared after its first question.
    answer.reset();
    client->checkAvailable([&](bool available, const QString&) { answer = available; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
}

} // namespace
} // namespace velmora
