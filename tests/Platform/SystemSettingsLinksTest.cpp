/*
 * Checks how settings addresses become actions and how actions are performed. An address is
 * matched with the settings programs found on PATH, and the result is a program with fixed
 * arguments, a folder to open, or nothing. The tests point PATH at their own folder and put
 * scripts named like the desktop programs there, so the outcome depends on which scripts exist
 * when actionFor() is called. Opening a folder depends further on the desktop entries in the data
 * folders.
 */
#include "Platform/SystemSettingsLinks.h"

#include "Support/PathOverride.h"
#include "Support/TestEnv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

TEST(SystemSettingsLinks, EveryAddressHasItsActionOrNone)
{
    TestFolder folder;
    // The folder is empty, so no settings program is found: login items fall back to the autostart
    // folder, and notifications have no action at all.
    const PathOverride path(folder.mkdir(QStringLiteral("bin")));
    struct Case {
        const char* link;
        std::optional<SystemSettingsAction> action;
    };
    const Case cases[] = {
        {SystemSettingsLinks::loginItems,
         SystemSettingsAction{SystemSettingsAction::Kind::openFolder,
                              folder.home() + QStringLiteral("/.config/autostart"), {}}},
        {SystemSettingsLinks::fullDiskAccess, std::nullopt},
        {SystemSettingsLinks::automation, std::nullopt},
        {SystemSettingsLinks::notifications, std::nullopt},
        {"x-apple.systempreferences:com.apple.unknown", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // Being a settings address and having an action are separate answers: even the unknown
        // address is recognized by its form, yet gets no action.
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
    // The script writes to a .part file and renames it, so the record appears only once it is
    // complete; the loop below waits for its existence alone. A bar follows each argument, so a
    // second one would show up as more text after "notifications|". mv has its full path because
    // PATH leads to the test's folder.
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

// The login items open the desktop's own autostart settings where one is
// installed, else the autostart folder.
TEST(SystemSettingsLinks, LoginItemsOpenTheDesktopsAutostartSettingsOrTheFolder)
{
    TestFolder folder;
    const PathOverride path(folder.mkdir(QStringLiteral("bin")));
    const QString link = QString::fromLatin1(SystemSettingsLinks::loginItems);
    const QString xfce = folder.writeScript(QStringLiteral("bin/xfce4-session-settings"), "exit 0\n");
    EXPECT_EQ(SystemSettingsLinks::actionFor(link),
              (SystemSettingsAction{SystemSettingsAction::Kind::runProgram, xfce, {}}));
    // The Xfce script is still in place, so this also shows that KDE's program goes before it.
    const QString kde = folder.writeScript(QStringLiteral("bin/systemsettings"), "exit 0\n");
    EXPECT_EQ(SystemSettingsLinks::actionFor(link),
              (SystemSettingsAction{SystemSettingsAction::Kind::runProgram, kde, {QStringLiteral("kcm_autostart")}}));
}

// A folder opens only when some application opens folders; without one,
// opening it fails instead of passing in silence.
TEST(SystemSettingsLinks, AFolderNeedsAnApplicationThatOpensFolders)
{
    TestFolder folder;
    const QString local = folder.mkdir(QStringLiteral("home/.local/share/applications"));
    const QString shared = folder.mkdir(QStringLiteral("usr/share/applications"));
    const QStringList folders{local, shared};
    // The form of hasFolderOpener() without an argument has to find the shared folder through this
    // variable, while the other form is given the list.
    const EnvOverride dataDirs("XDG_DATA_DIRS", folder.file(QStringLiteral("usr/share")));
    EXPECT_FALSE(SystemSettingsLinks::hasFolderOpener(folders));
    EXPECT_FALSE(SystemSettingsLinks::hasFolderOpener());
    const QString autostart = folder.home() + QStringLiteral("/.config/autostart");
    EXPECT_FALSE(SystemSettingsLinks::perform({SystemSettingsAction::Kind::openFolder, autostart, {}}));
    EXPECT_TRUE(QFileInfo(autostart).isDir()); // made for the entries to come

    // The viewer lacks inode/directory, and the second entry lists it but is hidden. The third
    // lists it after text/plain, so the whole MimeType list has to be searched, not just its
    // start.
    struct Case {
        const char* name;
        QByteArray entry;
        bool opensFolders;
    } cases[] = {
        {"an image viewer", "[Desktop Entry]\nType=Application\nExec=viewer %U\nMimeType=image/png;image/jpeg;\n", false},
        {"a hidden file manager",
         "[Desktop Entry]\nType=Application\nExec=files %U\nHidden=true\nMimeType=inode/directory;\n", false},
        {"a file manager", "[Desktop Entry]\nType=Application\nExec=files %U\nMimeType=text/plain;inode/directory;\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry lies in a subfolder, so the search has to go below the applications folder
        // itself. The cases share this one path, and removing the file at the end leaves the next
        // case a clean start.
        const QString entry = folder.write(QStringLiteral("usr/share/applications/sub/app.desktop"), c.entry);
        EXPECT_EQ(SystemSettingsLinks::hasFolderOpener(folders), c.opensFolders);
        EXPECT_EQ(SystemSettingsLinks::hasFolderOpener(), c.opensFolders);
        QFile::remove(entry);
    }
}
