#include "Platform/SystemSettingsLinks.h"

#include "Support/PathOverride.h"
#include "Support/TestEnv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

TEST(SystemSettingsLinks, EveryAddressHasItsActionOrNone)
{
    TestFolder folder;
    const PathOverride path(folder.mkdir(QStringLiteral("bin")));
    struct Case {
        const char* link;
        std::optional<SystemSettingsAction> action;
    };
    const Case cases[] = {
        {SystemSettingsLinks::loginItems,
         SystemSettingsAction{SystemSettingsAction::Kind::openFolder,
                              folder.home() + QStringLiteral("/.config/autostart")}},
        {SystemSettingsLinks::fullDiskAccess, std::nullopt},
        {SystemSettingsLinks::automation, std::nullopt},
        {SystemSettingsLinks::notifications, std::nullopt},
        {"x-apple.systempreferences:com.apple.unknown", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_TRUE(SystemSettingsLinks::isSettingsAddress(QString::fromLatin1(c.link)));
        EXPECT_EQ(SystemSettingsLinks::actionFor(QString::fromLatin1(c.link)), c.action);
    }
    EXPECT_FALSE(SystemSettingsLinks::isSettingsAddress(QStringLiteral("https://example.org")));
}

TEST(SystemSettingsLinks, NotificationSettingsOpenTheInstalledDesktopsPage)
{
    TestFolder folder;
    const QString bin = folder.mkdir(QStringLiteral("bin"));
    const PathOverride path(bin);
    const QString link = QString::fromLatin1(SystemSettingsLinks::notifications);
    EXPECT_EQ(SystemSettingsLinks::actionFor(link), std::nullopt);

    // KDE's settings program alone.
    const QString kde = folder.writeScript(QStringLiteral("bin/systemsettings"), "exit 0\n");
    EXPECT_EQ(SystemSettingsLinks::actionFor(link),
              (SystemSettingsAction{SystemSettingsAction::Kind::runProgram, kde, {QStringLiteral("kcm_notifications")}}));

    // GNOME's comes first; the page opens with exactly its fixed arguments.
    const QString record = folder.file(QStringLiteral("arguments"));
    const QString gnome = folder.writeScript(QStringLiteral("bin/gnome-control-center"),
                                             "printf '%s|' \"$@\" > '" + record.toUtf8() + ".part' && /bin/mv '" +
                                                 record.toUtf8() + ".part' '" + record.toUtf8() + "'\n");
    const auto action = SystemSettingsLinks::actionFor(link);
    EXPECT_EQ(action,
              (SystemSettingsAction{SystemSettingsAction::Kind::runProgram, gnome, {QStringLiteral("notifications")}}));
    ASSERT_TRUE(action);
    ASSERT_TRUE(SystemSettingsLinks::perform(*action));
    QDeadlineTimer deadline(5000);
    while (!QFile::exists(record) && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(contents(record), QByteArray("notifications|"));
}
