/*
 * Tests the lookup of an application's icon from desktop files, by the full path of its program or
 * by the file name alone, and the lookup of a running process's program.
 */
#include "Platform/DesktopApplications.h"

#include "Support/TestEnv.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace velmora;

TEST(DesktopApplications, IconsByPathAndNameEarlierFoldersFirst)
{
    test::TestFolder folder;
    folder.write("user/app.desktop", "[Desktop Entry]\nName=App\nExec=/opt/app/bin/app %U\nIcon=user-app\n");
    folder.write("system/app.desktop", "[Desktop Entry]\nName=App\nExec=/opt/app/bin/app\nIcon=system-app\n");
    folder.write("system/editor.desktop",
                 "[Desktop Entry]\nExec=editor %F\nTryExec=/usr/bin/editor-bin\nIcon=/usr/share/pixmaps/editor.png\n"
                 "[Desktop Action new]\nExec=other\nIcon=wrong\n");
    folder.write("system/noicon.desktop", "[Desktop Entry]\nExec=/usr/bin/silent\n");
    folder.write("system/notes.txt", "[Desktop Entry]\nExec=/usr/bin/notes\nIcon=notes\n");
    // The order of the folders is their rank: app.desktop exists in both and the user's icon wins.
    // A folder that does not exist is passed over.
    const DesktopApplications apps({folder.file("user"), folder.file("system"), folder.file("missing")});

    EXPECT_EQ(apps.iconFor("/opt/app/bin/app"), QStringLiteral("user-app"));
    EXPECT_EQ(apps.iconFor("/elsewhere/app"), QStringLiteral("user-app")); // by the file name
    // Exec and TryExec both lead to the entry, so editor and /usr/bin/editor-bin find the same
    // icon.
    EXPECT_EQ(apps.iconFor("editor"), QStringLiteral("/usr/share/pixmaps/editor.png"));
    EXPECT_EQ(apps.iconFor("/usr/bin/editor-bin"), QStringLiteral("/usr/share/pixmaps/editor.png"));
    // These four find nothing: a program named only in an action group, an entry without an icon,
    // a file that does not end in .desktop, and an empty name.
    EXPECT_FALSE(apps.iconFor("other"));
    EXPECT_FALSE(apps.iconFor("/usr/bin/silent"));
    EXPECT_FALSE(apps.iconFor("notes"));
    EXPECT_FALSE(apps.iconFor(QString()));
}

TEST(DesktopApplications, ExecutableOfThisProcess)
{
    EXPECT_EQ(DesktopApplications::executableOf(qint32(getpid())), QFileInfo("/proc/self/exe").symLinkTarget());
    // No process has a folder /proc/0, so the answer is an empty string.
    EXPECT_EQ(DesktopApplications::executableOf(0), QString());
}
