/*
 * Tests how the autostart desktop entry is written, read back and removed. The first test covers
 * the two text steps a path goes through, quoting for the Exec line and then escaping for the
 * file. The others run enable, status and disable on real files under a temporary home. An entry
 * object is built from a config folder alone and its status follows the file found there, so the
 * tests change that file and ask again.
 */
#include "Platform/AutostartEntry.h"

#include "Platform/PlatformError.h"
#include "Support/TestEnv.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::TestFolder;

TEST(AutostartEntryTest, ExecArgumentsStayOneArgument)
{
    struct Case {
        const char* name;
        QString path;
        QString written; // as it stands after "Exec=" in the file
    };
    // Quoting comes first and escaping second, so a backslash is doubled twice: a\b becomes a\\b
    // inside the quotes and a\\\\b in the file. A dollar sign gains one backslash from quoting,
    // which escaping turns into two. Percent is doubled but needs no quotes, since a single one
    // would start a field code such as %f.
    const Case cases[] = {
        {"plain", QStringLiteral("/usr/bin/quenfold"), QStringLiteral("/usr/bin/quenfold")},
        {"space", QStringLiteral("/opt/My Apps/quenfold"), QStringLiteral("\"/opt/My Apps/quenfold\"")},
        {"double quote", QStringLiteral("/opt/a\"b/q"), QStringLiteral("\"/opt/a\\\\\"b/q\"")},
        {"single quote", QStringLiteral("/opt/it's/q"), QStringLiteral("\"/opt/it's/q\"")},
        {"dollar", QStringLiteral("/opt/$HOME/q"), QStringLiteral("\"/opt/\\\\$HOME/q\"")},
        {"backtick", QStringLiteral("/opt/`x`/q"), QStringLiteral("\"/opt/\\\\`x\\\\`/q\"")},
        {"backslash", QStringLiteral("/opt/a\\b/q"), QStringLiteral("\"/opt/a\\\\\\\\b/q\"")},
        {"percent", QStringLiteral("/opt/100%/q"), QStringLiteral("/opt/100%%/q")},
        {"percent and space", QStringLiteral("/opt/%f x/q"), QStringLiteral("\"/opt/%%f x/q\"")},
        {"newline", QStringLiteral("/opt/a\nb/q"), QStringLiteral("\"/opt/a\\nb/q\"")},
        {"non-ASCII", QStringLiteral("/opt/Приложения/q"), QStringLiteral("/opt/Приложения/q")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AutostartEntry::escapeValue(AutostartEntry::quoteExecArgument(c.path)), c.written);
    }
}

TEST(AutostartEntryTest, EnableWritesAValidEntryAndDisableRemovesIt)
{
    TestFolder folder;
    const AutostartEntry entry(folder.home() + QStringLiteral("/.config"));
    EXPECT_EQ(entry.path(), folder.home() + QStringLiteral("/.config/autostart/quenfold.desktop"));
    EXPECT_EQ(entry.status(), AutostartEntry::Status::notRegistered);

    // The space, dollar sign and double quote in this path make the Exec line below show both text
    // steps at work in a real file.
    entry.enable(QStringLiteral("/opt/My $Apps/quen\"fold"), QStringLiteral("Quenfold"));
    EXPECT_EQ(entry.status(), AutostartEntry::Status::enabled);
    EXPECT_EQ(test::contents(entry.path()), QByteArray("[Desktop Entry]\n"
                                                       "Type=Application\n"
                                                       "Name=Quenfold\n"
                                                       "Exec=\"/opt/My \\\\$Apps/quen\\\\\"fold\"\n"
                                                       "Terminal=false\n"
                                                       "X-GNOME-Autostart-enabled=true\n"));
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {entry.path()});
    // This is false as well when the tool cannot be started, so the test needs
    // desktop-file-validate on the machine.
    ASSERT_TRUE(validate.waitForFinished(30'000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();

    entry.disable();
    EXPECT_FALSE(QFile::exists(entry.path()));
    EXPECT_EQ(entry.status(), AutostartEntry::Status::notRegistered);
    entry.disable(); // nothing left to remove
}

TEST(AutostartEntryTest, StatusFollowsTheEntrysOwnSwitches)
{
    TestFolder folder;
    const AutostartEntry entry(folder.home() + QStringLiteral("/.config"));
    struct Case {
        const char* name;
        QByteArray text;
        AutostartEntry::Status status;
    };
    // Either switch turns off an entry whose file exists, but it counts in the main group alone:
    // Hidden=true under [Desktop Action x] leaves the status enabled.
    const Case cases[] = {
        {"hidden", "[Desktop Entry]\nType=Application\nHidden=true\n", AutostartEntry::Status::notRegistered},
        {"disabled", "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", AutostartEntry::Status::notRegistered},
        {"other group", "[Desktop Entry]\nType=Application\n[Desktop Action x]\nHidden=true\n",
         AutostartEntry::Status::enabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same file while the entry object stays, so a status remembered
        // from the case before would show up here.
        folder.write(QStringLiteral("home/.config/autostart/quenfold.desktop"), c.text);
        EXPECT_EQ(entry.status(), c.status);
    }
}

TEST(AutostartEntryTest, UnwritableFolderThrows)
{
    TestFolder folder;
    // A file where the autostart folder should be.
    folder.write(QStringLiteral("home/.config/autostart"), "x");
    const AutostartEntry entry(folder.home() + QStringLiteral("/.config"));
    // A plain file cannot hold quenfold.desktop, so writing has to fail, and the caller must learn
    // of it through a PlatformError.
    EXPECT_THROW(entry.enable(QStringLiteral("/usr/bin/q"), QStringLiteral("Q")), PlatformError);
}

} // namespace
} // namespace velmora
