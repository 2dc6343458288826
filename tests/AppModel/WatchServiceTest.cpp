/*
 * Runs WatchService against a private D-Bus session bus, with real files in the fixture's own home
 * folder. Separate connections to that bus play the app, the notification server and the dock, so
 * what the service sends is read back from the receiving side. A test sets the authorized folders,
 * turns watching on, drops files, and then waits with waitFor, because reports and clicks arrive
 * through the event loop. The service is built at its first use, so settings and folders have to
 * be prepared before that. The texts of the notifications are checked at the end without a bus.
 */
#include "AppModel/WatchService.h"

#include "Organizer/OrganizerModel.h"
#include "Platform/LauncherBadge.h"
#include "Store/Localization.h"
#include "Support/AppFixture.h"
#include "Support/FakeNotificationServer.h"
#include "Support/PrivateBus.h"
#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <utime.h>

namespace velmora::app {
namespace {

using test::FakeNotificationServer;
using test::waitFor;

// The launcher badge's counts as a dock would see them (none: hidden).
class BadgeListener : public QObject {
    Q_OBJECT
public:
    // One entry per signal in order of arrival, so last() is what the dock shows now. Tests
    // compare that last value and leave room for intermediate counts.
    QList<std::optional<qint64>> counts;

public slots:
    // The count is read from the second argument; the first is ignored. If the second is missing,
    // value(1) gives an invalid QVariant, the map comes out empty, and the badge is recorded as
    // hidden.
    void update(const QDBusMessage& message)
    {
        // A dictionary inside a message arrives as a QDBusArgument that is still to be unpacked,
        // so a plain toMap() would give an empty map here.
        const QVariantMap properties = qdbus_cast<QVariantMap>(message.arguments().value(1));
        if (properties.value(QStringLiteral("count-visible")).toBool())
            counts.append(properties.value(QStringLiteral("count")).toLongLong());
        else
            counts.append(std::nullopt);
    }
};

// The order of the members matters: the connections need the address of the bus, and the two
// folders need app.folder, so both sources are declared before their users.
class WatchServiceTest : public ::testing::Test {
protected:
    test::AppFixture app;
    test::PrivateBus bus{test::testRoot(), "DBUS_SESSION_BUS_ADDRESS"};
    // Qt keeps connections by name for the whole process. Different names give the three roles
    // their own connections, and the same names have to be listed in TearDown.
    QDBusConnection serverConnection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("server"));
    QDBusConnection appConnection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("app"));
    QDBusConnection dockConnection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("dock"));
    std::unique_ptr<FakeNotificationServer> server;
    BadgeListener dock;
    QString desktop = app.folder.mkdir(QStringLiteral("home/Desktop"));
    QString downloads = app.folder.mkdir(QStringLiteral("home/Downloads"));
    std::unique_ptr<WatchService> watch;

    // The server and the dock are listening before a test can build the service, so the first
    // notification and the first badge update are not missed.
    void SetUp() override
    {
        ASSERT_TRUE(!bus.address().isEmpty());
        server = std::make_unique<FakeNotificationServer>(serverConnection);
        ASSERT_TRUE(server->isRegistered());
        // The empty service and path match any sender and object, so the app's bus name need not
        // be known. The slot is found by its text, which must stay in step with the signature of
        // BadgeListener::update.
        ASSERT_TRUE(dockConnection.connect(QString(), QString(), QString::fromLatin1(LauncherBadge::interface),
                                           QStringLiteral("Update"), &dock, SLOT(update(QDBusMessage))));
        // A round trip, so that the match rule is in place before any signal.
        dockConnection.interface()->serviceOwner(QStringLiteral("org.freedesktop.DBus"));
        authorize({QStringLiteral("~")});
    }

    // The service goes first, while the server and the bus are still there. The names are then
    // released: otherwise connectToBus in the next test would return the old connection, tied to
    // the previous test's bus. "stranger" is opened by one test; releasing a name that is not in
    // use does nothing.
    void TearDown() override
    {
        watch.reset();
        server.reset();
        for (const char* name : {"server", "app", "dock", "stranger"})
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
    }

    // Stores the settings before make() builds the app from them. A test may call it again for
    // other folders, but before its first service() call, since the service is built on the model
    // of that moment.
    void authorize(const QStringList& folders)
    {
        AppSettings settings;
        settings.authorizedDirectories = folders;
        settings.hasCompletedOnboarding = true;
        app.storeSettings(settings);
        app.make();
    }

    // Builds the service on the first call and returns the same one afterwards. The lazy start
    // lets a test replace the settings or write user-dirs.dirs first.
    WatchService& service()
    {
        if (!watch) {
            watch = std::make_unique<WatchService>(*app.model, appConnection,
                                                   AutostartEntry(app.folder.home() + QStringLiteral("/.config")));
            // Set before the service is handed out, so a test cannot turn watching on with the
            // normal timings.
            watch->setWatchTiming(0.05, 0.3, 0.02);
            // The space in the path is deliberate: OpenAtLogin checks that the Exec line puts the
            // path in quotes.
            watch->setExecutable(QStringLiteral("/opt/Quen fold/quenfold"));
        }
        return *watch;
    }

    // A file that has long settled.
    void drop(const QString& dir, const QString& name)
    {
        const QString path = dir + u'/' + name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        // Closed before the time is changed, because a later flush of the buffered byte would set
        // the modification time back to now.
        file.close();
        // Access and modification time are both put 60 seconds into the past, so the test need not
        // wait for the file to age.
        const time_t past = time(nullptr) - 60;
        utimbuf times{past, past};
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    }

    // Watching must be on as soon as setEnabled returns; if it is not, the service's own error is
    // printed. A failed ASSERT leaves this helper, not the test that called it.
    void turnOn()
    {
        service().setEnabled(true);
        ASSERT_TRUE(service().isWatching()) << service().lastError().value_or(QString()).toStdString();
    }
};

// Six files are dropped, but those ending in .part, .crdownload and .tmp are unfinished downloads
// and must not count, which leaves three.
TEST_F(WatchServiceTest, ThreeFilesInDownloadsGiveOneNotificationAndTheBadge)
{
    turnOn();
    EXPECT_EQ(service().watchedFolders(), (QStringList{desktop, downloads}));
    EXPECT_EQ(app.logged(LogLevel::info, QStringLiteral("watch")),
              QStringList{QStringLiteral("Watching 2 folder(s) for new files")});

    drop(downloads, QStringLiteral("a.pdf"));
    drop(downloads, QStringLiteral("b.pdf"));
    drop(downloads, QStringLiteral("c.zip"));
    drop(downloads, QStringLiteral("d.part"));
    drop(downloads, QStringLiteral("e.crdownload"));
    drop(downloads, QStringLiteral("f.tmp"));
    // Both conditions must hold at the same moment: three files and a single call show that the
    // burst was gathered into one notification. A notification per file would make this wait time
    // out.
    ASSERT_TRUE(waitFor([&] { return service().totalNewFiles() == 3 && server->calls().size() == 1; }, 10'000));
    const FakeNotificationServer::Call call = server->calls().first();
    EXPECT_EQ(call.summary, QStringLiteral("3 new files in Downloads"));
    EXPECT_EQ(call.body, QStringLiteral("“a.pdf” and 2 more. Click to organize."));
    EXPECT_TRUE(call.hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_EQ(service().newFiles().value(downloads),
              (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("c.zip")}));
    // The badge travels over another connection than the notification, so it needs a wait of its
    // own.
    ASSERT_TRUE(waitFor([&] { return !dock.counts.isEmpty(); }));
    EXPECT_EQ(dock.counts.last(), std::optional<qint64>(3));

    // A second report of the folder replaces its notification; the badge shows the total.
    drop(downloads, QStringLiteral("g.txt"));
    drop(desktop, QStringLiteral("h.txt"));
    // One more file in each folder: the total goes from 3 to 5, and the calls from 1 to 3, one for
    // each folder.
    ASSERT_TRUE(waitFor([&] { return service().totalNewFiles() == 5 && server->calls().size() == 3; }, 10'000));
    // The banner counts what has gathered since the last clear (3 + 1 = 4 in Downloads), while the
    // new notification below speaks of the one file just found.
    EXPECT_EQ(service().bannerSummary(), QStringLiteral("1 new file in Desktop · 4 new files in Downloads"));
    const QList<FakeNotificationServer::Call> laterCalls = server->calls().mid(1);
    // The two folders may report in either order, so the summary decides which expectations apply.
    for (const FakeNotificationServer::Call& each : laterCalls) {
        if (each.summary == QStringLiteral("New file in Downloads")) {
            EXPECT_EQ(each.replacesId, call.answeredId);
            EXPECT_EQ(each.body, QStringLiteral("“g.txt”. Click to organize."));
        } else {
            EXPECT_EQ(each.summary, QStringLiteral("New file in Desktop"));
            // In the notification protocol a replaced id of 0 asks for a new notification; Desktop
            // has had none so far.
            EXPECT_EQ(each.replacesId, 0u);
        }
    }
    ASSERT_TRUE(waitFor([&] { return dock.counts.last() == std::optional<qint64>(5); }));

    // Clearing one folder leaves the other's count; clearing all removes the badge.
    service().clear(downloads);
    EXPECT_EQ(service().totalNewFiles(), 1);
    ASSERT_TRUE(waitFor([&] { return dock.counts.last() == std::optional<qint64>(1); }));
    service().clear(std::nullopt);
    EXPECT_TRUE(service().newFiles().isEmpty());
    ASSERT_TRUE(waitFor([&] { return dock.counts.last() == std::nullopt; }));
}

TEST_F(WatchServiceTest, FollowsTheAuthorisedFoldersAndTheSwitch)
{
    // Replaces the wider "~" from SetUp. Desktop and Downloads both exist, so authorization alone
    // decides that one is watched.
    authorize({QStringLiteral("~/Desktop")});
    turnOn();
    EXPECT_EQ(service().watchedFolders(), QStringList{desktop});
    EXPECT_EQ(app.logged(LogLevel::info, QStringLiteral("watch")),
              QStringList{QStringLiteral("Watching 1 folder(s) for new files")});
    // Applying unchanged settings again must leave the watch running.
    service().apply();
    service().apply();
    EXPECT_TRUE(service().isWatching());

    // Switched off: not watching, new files kept.
    drop(desktop, QStringLiteral("a.txt"));
    ASSERT_TRUE(waitFor([&] { return service().totalNewFiles() == 1; }, 10'000));
    // The switch also writes the setting, so the choice is found in the model and not just in the
    // service.
    service().setEnabled(false);
    EXPECT_FALSE(app.model->settings().watchForNewFiles);
    EXPECT_FALSE(service().isWatching());
    EXPECT_TRUE(service().watchedFolders().isEmpty());
    EXPECT_EQ(service().totalNewFiles(), 1);

    // Neither folder authorised.
    app.model->updateSettings([](AppSettings& settings) {
        settings.authorizedDirectories = {QStringLiteral("~/Documents")};
        settings.watchForNewFiles = true;
    });
    // The setting is on again, yet nothing inside an authorized folder is left to watch. The
    // service stays off and gives the reason in lastError.
    service().apply();
    EXPECT_FALSE(service().isWatching());
    EXPECT_EQ(service().lastError(),
              L("Desktop and Downloads are not inside an authorized folder. Use Add All Folders first."));
}

// A session whose folders xdg-user-dirs localised: its own Downloads is
// watched, and a named folder that does not exist is neither watched nor named.
TEST_F(WatchServiceTest, WatchesTheFoldersXdgUserDirsNamesThatExist)
{
    // Written before the first service() call. The Desktop folder named here is not created, while
    // the fixture's English Downloads exists but is not named.
    app.folder.write(QStringLiteral("home/.config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Работен плот\"\n"
                                                                    "XDG_DOWNLOAD_DIR=\"$HOME/Изтегляния\"\n");
    const QString localDownloads = app.folder.mkdir(QStringLiteral("home/Изтегляния"));
    turnOn();
    EXPECT_EQ(service().watchedFolders(), QStringList{localDownloads});
    EXPECT_EQ(app.logged(LogLevel::info, QStringLiteral("watch")),
              QStringList{QStringLiteral("Watching 1 folder(s) for new files")});

    // Dropped first, into the folder that must not be watched. If it were, the keys of newFiles()
    // below would include it.
    drop(downloads, QStringLiteral("english.pdf"));
    drop(localDownloads, QStringLiteral("отчет.pdf"));
    ASSERT_TRUE(waitFor([&] { return server->calls().size() == 1; }, 10'000));
    EXPECT_EQ(server->calls().first().summary, QStringLiteral("New file in Изтегляния"));
    EXPECT_EQ(service().newFiles().keys(), QStringList{localDownloads});

    // Neither named folder exists: nothing is watched, and no folder is named.
    app.folder.write(QStringLiteral("home/.config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Работен плот\"\n"
                                                                    "XDG_DOWNLOAD_DIR=\"$HOME/Свалени\"\n");
    // The same service reads the changed user-dirs.dirs again here; it need not be rebuilt.
    service().apply();
    EXPECT_FALSE(service().isWatching());
    EXPECT_TRUE(service().watchedFolders().isEmpty());
    EXPECT_EQ(service().lastError(), QStringLiteral("None of the folders to watch exists: ~/Работен плот, ~/Свалени."));
}

TEST_F(WatchServiceTest, AClickOpensTheOrganizerOnItsFolderAndForeignClicksAreIgnored)
{
    turnOn();
    drop(downloads, QStringLiteral("a.pdf"));
    drop(desktop, QStringLiteral("b.pdf"));
    ASSERT_TRUE(waitFor([&] { return server->calls().size() == 2; }, 10'000));
    // Zero is not a valid notification id, so it can stand for "not found" until the loop meets
    // the Downloads notification.
    uint downloadsId = 0;
    for (const FakeNotificationServer::Call& call : server->calls()) {
        if (call.summary == QStringLiteral("New file in Downloads"))
            downloadsId = call.answeredId;
    }
    ASSERT_NE(downloadsId, 0u);
    int raised = 0;
    QObject::connect(&service(), &WatchService::raiseRequested, &service(), [&] { ++raised; });

    // Another program sends the click signal with our id: nothing happens.
    FakeNotificationServer::invokeFrom(QDBusConnection::connectToBus(bus.address(), QStringLiteral("stranger")), downloadsId);
    // Moves the selection away from the organizer, so that finding it there afterwards is the work
    // of the click.
    app.model->setSelection(SidebarItem::home);
    server->invoke(downloadsId);
    ASSERT_TRUE(waitFor([&] { return raised > 0; }));
    // Two click signals were sent with the same id, and one raise shows that the stranger's did
    // not count.
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(app.model->selection(), SidebarItem::organizer);
    // The click clears its own folder and leaves the other's new files waiting.
    EXPECT_FALSE(service().newFiles().contains(downloads));
    EXPECT_TRUE(service().newFiles().contains(desktop));
    // The click also starts a scan, which runs on after the selection has changed. Its roots must
    // be the clicked folder alone.
    ASSERT_TRUE(waitFor([&] { return app.tools->organizer().report().has_value(); }, 20'000));
    EXPECT_EQ(app.tools->organizer().report()->scan.roots, QStringList{downloads});
}

// Both alerts carry the key "disk-full", and that makes the second replace the first: it passes on
// the id the server gave in its first answer.
TEST_F(WatchServiceTest, AlertsReplaceEachOtherAndOpenTheirSection)
{
    service().postAlert(QStringLiteral("disk-full"), QStringLiteral("Disk full"), QStringLiteral("b1"),
                        QStringLiteral("freeUpSpace"));
    ASSERT_TRUE(waitFor([&] { return server->calls().size() == 1; }));
    service().postAlert(QStringLiteral("disk-full"), QStringLiteral("Disk full"), QStringLiteral("b2"),
                        QStringLiteral("freeUpSpace"));
    ASSERT_TRUE(waitFor([&] { return server->calls().size() == 2; }));
    const QList<FakeNotificationServer::Call> calls = server->calls();
    EXPECT_EQ(calls[1].replacesId, calls[0].answeredId);
    EXPECT_EQ(calls[1].body, QStringLiteral("b2"));
    EXPECT_EQ(calls[1].hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));

    // A folder click is handed in directly, without the bus. It leaves the selection on the
    // organizer, so the later move to the cleaner can be credited to the alert's "freeUpSpace".
    service().handleClick({{QStringLiteral("folder"), downloads}});
    EXPECT_EQ(app.model->selection(), SidebarItem::organizer);
    server->invoke(calls[1].answeredId);
    ASSERT_TRUE(waitFor([&] { return app.model->selection() == SidebarItem::cleaner; }));
}

TEST_F(WatchServiceTest, NotificationsAreAllowedWhileAServerAnswers)
{
    // The answer is empty until the server has been asked, which is why the test waits for a value
    // before it compares.
    ASSERT_TRUE(waitFor([&] { return service().notificationsAllowed().has_value(); }));
    EXPECT_EQ(service().notificationsAllowed(), true);
    server.reset();
    service().requestNotificationPermission();
    // An empty optional is not equal to false, so this waits for a real refusal and not for a
    // pending question.
    ASSERT_TRUE(waitFor([&] { return service().notificationsAllowed() == false; }));
    EXPECT_EQ(service().lastError(),
              L("Notifications are off for this app; new files are still shown in the Organizer."));

    // New files are still collected; the failed notification is only logged.
    turnOn();
    drop(downloads, QStringLiteral("a.pdf"));
    ASSERT_TRUE(waitFor([&] { return !app.logged(LogLevel::warning, QStringLiteral("watch")).isEmpty(); }, 10'000));
    EXPECT_TRUE(app.logged(LogLevel::warning, QStringLiteral("watch"))
                    .first()
                    .startsWith(QStringLiteral("Notification not shown: ")));
    EXPECT_EQ(service().totalNewFiles(), 1);
}

TEST_F(WatchServiceTest, OpenAtLogin)
{
    EXPECT_EQ(service().loginItemStatus(), AutostartEntry::Status::notRegistered);
    service().setOpenAtLogin(true);
    EXPECT_EQ(service().loginItemStatus(), AutostartEntry::Status::enabled);
    EXPECT_FALSE(service().lastError().has_value());
    EXPECT_TRUE(test::contents(app.folder.home() + QStringLiteral("/.config/autostart/quenfold.desktop"))
                    .contains("Exec=\"/opt/Quen fold/quenfold\"\n"));
    service().setOpenAtLogin(false);
    EXPECT_EQ(service().loginItemStatus(), AutostartEntry::Status::notRegistered);

    // A file where the autostart folder belongs: the change fails and says so.
    ASSERT_TRUE(QDir(app.folder.file(QStringLiteral("home/.config/autostart"))).removeRecursively());
    app.folder.write(QStringLiteral("home/.config/autostart"), "x");
    service().setOpenAtLogin(true);
    EXPECT_EQ(service().loginItemStatus(), AutostartEntry::Status::notRegistered);
    ASSERT_TRUE(service().lastError().has_value());
    EXPECT_TRUE(service().lastError()->startsWith(QStringLiteral("Could not change “Open at login”: ")));
    // Exactly one error: the two successful changes before it logged none.
    EXPECT_EQ(app.logged(LogLevel::error, QStringLiteral("watch")).size(), 1);
}

TEST(WatchServiceTexts, TitlesAndBodies)
{
    EXPECT_EQ(WatchService::notificationTitle(QStringLiteral("/h/Downloads"), 1), QStringLiteral("New file in Downloads"));
    EXPECT_EQ(WatchService::notificationTitle(QStringLiteral("/h/Downloads"), 3),
              QStringLiteral("3 new files in Downloads"));
    EXPECT_EQ(WatchService::notificationBody(1, QStringLiteral("a.pdf")), QStringLiteral("“a.pdf”. Click to organize."));
    // The named file is taken off the count: 3 files give one name "and 2 more". Without a name,
    // as in the last case, the body drops the count altogether.
    EXPECT_EQ(WatchService::notificationBody(3, QStringLiteral("a.pdf")),
              QStringLiteral("“a.pdf” and 2 more. Click to organize."));
    EXPECT_EQ(WatchService::notificationBody(2, std::nullopt), QStringLiteral("Click to organize."));
}

} // namespace
} // namespace velmora::app

#include "WatchServiceTest.moc"
