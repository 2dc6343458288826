/*
 * Checks how UserFolders gets the desktop, downloads and documents paths from the text of
 * user-dirs.dirs. The table test hands text and a home path straight to parse, without touching
 * the disk, while the second test writes the file and goes through of and read, which have to find
 * it first. In both, a folder without a usable line falls back to its English name below home.
 */
#include "Platform/UserFolders.h"

#include "Support/TestEnv.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// What xdg-user-dirs-update writes for a Bulgarian session.
constexpr const char* kBulgarian = "# This file is written by xdg-user-dirs-update\n"
                                   "XDG_DESKTOP_DIR=\"$HOME/Работен плот\"\n"
                                   "XDG_DOWNLOAD_DIR=\"$HOME/Изтегляния\"\n"
                                   "XDG_TEMPLATES_DIR=\"$HOME/Шаблони\"\n"
                                   "XDG_DOCUMENTS_DIR=\"$HOME/Документи\"\n";

} // namespace

TEST(UserFolders, ReadsTheNamesXdgUserDirsWrote)
{
    const QString home = QStringLiteral("/home/ann");
    struct Case {
        const char* name;
        const char* text;
        const char* desktop;
        const char* downloads;
        const char* documents;
    };
    // Every row names all three folders, so a bad line is also shown to leave the others alone. In
    // the last row the relative "B" is ignored and does not undo the valid $HOME/B before it. In
    // the row with escapes, \" and \$ in the file become a plain quote and dollar sign.
    const Case cases[] = {
        {"Bulgarian", kBulgarian, "/home/ann/Работен плот", "/home/ann/Изтегляния", "/home/ann/Документи"},
        {"no file", "", "/home/ann/Desktop", "/home/ann/Downloads", "/home/ann/Documents"},
        {"absolute, trailing slash", "XDG_DOWNLOAD_DIR=\"/data/ann/dl/\"\n", "/home/ann/Desktop", "/data/ann/dl",
         "/home/ann/Documents"},
        {"switched off (the home folder itself)", "XDG_DESKTOP_DIR=\"$HOME/\"\n", "/home/ann/Desktop",
         "/home/ann/Downloads", "/home/ann/Documents"},
        {"relative, unquoted or unclosed values name nothing",
         "XDG_DESKTOP_DIR=\"Desk\"\nXDG_DOWNLOAD_DIR=$HOME/Dl\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\n",
         "/home/ann/Desktop", "/home/ann/Downloads", "/home/ann/Documents"},
        {"$HOMEX is not $HOME", "XDG_DESKTOP_DIR=\"$HOMEX/a\"\n", "/home/ann/Desktop", "/home/ann/Downloads",
         "/home/ann/Documents"},
        {"escapes, blanks and comments", "  # XDG_DESKTOP_DIR=\"$HOME/no\"\n XDG_DESKTOP_DIR = \"$HOME/My \\\"Desk\\\" \\$1\"\n",
         "/home/ann/My \"Desk\" $1", "/home/ann/Downloads", "/home/ann/Documents"},
        {"the last line wins", "XDG_DOWNLOAD_DIR=\"$HOME/A\"\nXDG_DOWNLOAD_DIR=\"$HOME/B\"\nXDG_DOWNLOAD_DIR=\"B\"\n",
         "/home/ann/Desktop", "/home/ann/B", "/home/ann/Documents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UserFolders folders = UserFolders::parse(QByteArray(c.text), home);
        EXPECT_EQ(folders.desktop, QString::fromUtf8(c.desktop));
        EXPECT_EQ(folders.downloads, QString::fromUtf8(c.downloads));
        EXPECT_EQ(folders.documents, QString::fromUtf8(c.documents));
    }
}

TEST(UserFolders, TakesTheFileFromTheConfigurationFolder)
{
    test::TestFolder folder;
    const QString home = folder.home();
    // $XDG_CONFIG_HOME points into the test's home.
    EXPECT_EQ(UserFolders::of(home).downloads, home + QStringLiteral("/Downloads"));
    // The same call now finds a file, so the answer changes without any reset in between.
    folder.write(QStringLiteral("home/.config/user-dirs.dirs"), kBulgarian);
    EXPECT_EQ(UserFolders::of(home).downloads, home + QStringLiteral("/Изтегляния"));
    // read takes the configuration folder as an argument: elsewhere holds no such file, so the
    // default is returned although the one below home exists.
    EXPECT_EQ(UserFolders::read(home, folder.file(QStringLiteral("elsewhere"))).desktop,
              home + QStringLiteral("/Desktop"));
    // The XDG base directory specification has relative paths ignored, so the lookup must return
    // to .config below home, where the file was written.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(UserFolders::of(home).desktop, home + QStringLiteral("/Работен плот"));
}
