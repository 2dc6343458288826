/*
 * Checks how installed applications are found, which files belong to them, which files have lost
 * their application, and which paths may be removed. Each test lays out a small Mac or Linux home
 * in a temporary folder and builds an AppUninstaller from those folders and the platform's table.
 * The usual path is installedApps(), then leftovers() with that list, then isSafeToRemove(), while
 * orphans() starts from the files instead. The uninstaller looks at the disk again on later calls,
 * so several tests change files midway and expect the same object to answer differently.
 */
#include "Cleaning/AppUninstaller.h"

#include "Support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

using Kind = AppLeftover::Kind;

// Builds an Info.plist from the parts a test names. An empty version or build leaves its key out,
// which lets a test check what the listing does without it.
QByteArray xmlInfo(const QString& id, const QString& version = {}, const QString& build = {})
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    // Null and empty differ here: QString() omits the identifier key, while an empty literal
    // writes the key with an empty value. The listing test needs both.
    if (!id.isNull())
        body += "<key>CFBundleIdentifier</key><string>" + id.toUtf8() + "</string>";
    if (!version.isEmpty())
        body += "<key>CFBundleShortVersionString</key><string>" + version.toUtf8() + "</string>";
    if (!build.isEmpty())
        body += "<key>CFBundleVersion</key><string>" + build.toUtf8() + "</string>";
    // The display name is the same in each bundle, yet the listing is expected to show Foo for
    // Foo.app: names come from the bundle's file name.
    body += "<key>CFBundleDisplayName</key><string>Display</string></dict></plist>\n";
    return body;
}

// A home folder with a Mac layout: applications in its "Applications" and in
// a stand-in for /Applications, leftovers in its Library.
struct MacFixture {
    // Must stay the first member, because the initialisers below create their folders through it.
    TestFolder folder;
    QString system = folder.mkdir(QStringLiteral("Applications"));
    QString user = folder.mkdir(QStringLiteral("home/Applications"));
    QString library = folder.mkdir(QStringLiteral("home/Library"));

    // `self` is the identifier of the running application, whose own bundle is listed but
    // protected. Without it no bundle counts as the application itself.
    AppUninstaller uninstaller(std::optional<QString> self = std::nullopt) const
    {
        AppUninstaller::Folders folders;
        folders.applicationFolders = QStringList{system, user};
        folders.library = library;
        folders.home = folder.home();
        return AppUninstaller(folders, self, UninstallerTable::macOS());
    }
    // `at` must be an absolute path below the test folder, since its prefix is cut off by length:
    // with /tmp/x as the folder, /tmp/x/Applications/Foo.app becomes Applications/Foo.app. The
    // bundle's path is returned, not that of its Info.plist.
    QString bundle(const QString& at, const QByteArray& info) const
    {
        folder.write(at.mid(folder.path().size() + 1) + QStringLiteral("/Contents/Info.plist"), info);
        return at;
    }
    // Returns the path of the file written. For an entry that is a folder, such as
    // Caches/com.x.z/inner, the caller has to build the folder's path itself.
    QString leftover(const QString& relative, qsizetype bytes = 100) const
    {
        return folder.write(QStringLiteral("home/Library/") + relative, QByteArray(bytes, 'l'));
    }
};

// A Linux home: AppImages in ~/Applications and ~/.local/bin, desktop entries
// in ~/.local/share/applications, a system data folder of the test's own.
struct LinuxFixture {
    TestFolder folder;
    QString entries = folder.mkdir(QStringLiteral("home/.local/share/applications"));
    // Handed over as the only system data folder, so that desktop entries of the machine running
    // the tests play no part.
    QString systemData = folder.mkdir(QStringLiteral("system/share"));

    AppUninstaller uninstaller() const
    {
        AppUninstaller::Folders folders;
        folders.home = folder.home();
        folders.systemDataFolders = QStringList{systemData};
        return AppUninstaller(folders, QStringLiteral("velmora-quenfold"), UninstallerTable::freedesktop());
    }
    // Writes a file with an ELF start and the AppImage mark: the letters AI at bytes 8 and 9, then
    // the type. Types 1 and 2 are real ones; another value makes a file that must not be accepted.
    QString appImage(const QString& relative, char type = 2) const
    {
        QByteArray bytes(4096, '\0');
        // The literal is split because a hex escape takes in as many hex digits as follow, and E
        // is one.
        bytes.replace(0, 4, "\x7f" "ELF");
        bytes[8] = 'A';
        bytes[9] = 'I';
        bytes[10] = type;
        return folder.write(QStringLiteral("home/") + relative, bytes);
    }
    // `body` follows a header that already declares an application, so it holds just the further
    // keys, each ending in a newline. `name` may contain a subfolder.
    QString entry(const QString& name, const QByteArray& body) const
    {
        return folder.write(QStringLiteral("home/.local/share/applications/") + name,
                            "[Desktop Entry]\nType=Application\n" + body);
    }
};

// Keeps the list's order, so comparing the result checks the sorting as well as the content.
QStringList names(const QList<InstalledApp>& apps)
{
    QStringList result;
    for (const InstalledApp& app : apps)
        result.append(app.name);
    return result;
}

QStringList paths(const QList<AppLeftover>& items)
{
    QStringList result;
    for (const AppLeftover& item : items)
        result.append(item.path);
    return result;
}

// Returns void because ASSERT_EQ needs that. The first time is the access time, the second the
// modification time, both in whole seconds.
void setTimes(const QString& path, qint64 accessed, qint64 modified)
{
    const timespec times[2] = {{accessed, 0}, {modified, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// An application made by hand, for calls that are given one instead of finding it. The default
// path leads nowhere, which is enough where only name and identifier are compared.
InstalledApp app(const QString& name, const QString& id, const QString& path = QStringLiteral("/nowhere/X.app"))
{
    InstalledApp result;
    result.name = name;
    result.bundleID = id;
    result.path = path;
    return result;
}

} // namespace

TEST(AppUninstallerMacTest, ListsBundlesByNameWithVersionsAndDepth)
{
    MacFixture f;
    f.bundle(f.system + QStringLiteral("/Foo.app"), xmlInfo(QStringLiteral("com.maker.foo"), QStringLiteral("2.1")));
    // Has a build number but no short version, so 77 must be used as its version.
    f.bundle(f.system + QStringLiteral("/App 10.app"), xmlInfo(QStringLiteral("com.maker.a10"), {}, QStringLiteral("77")));
    f.bundle(f.system + QStringLiteral("/Utilities/App 2.app"), xmlInfo(QStringLiteral("com.maker.a2")));
    // Two folders below Applications is too deep, while App 2 one folder down is still listed.
    f.bundle(f.system + QStringLiteral("/Utilities/Deep/Deeper.app"), xmlInfo(QStringLiteral("com.maker.deep")));
    f.bundle(f.system + QStringLiteral("/.Hidden.app"), xmlInfo(QStringLiteral("com.maker.hidden")));
    // The extension is compared with its case, so this bundle is left out.
    f.bundle(f.system + QStringLiteral("/Upper.APP"), xmlInfo(QStringLiteral("com.maker.upper")));
    // This bundle and the next three have no usable identifier: the key is missing, its value is
    // empty, the file is empty, or the XML is cut off. Each is skipped without disturbing the rest
    // of the listing.
    f.bundle(f.system + QStringLiteral("/NoID.app"), xmlInfo(QString()));
    f.bundle(f.system + QStringLiteral("/EmptyID.app"), xmlInfo(QStringLiteral("")));
    f.bundle(f.system + QStringLiteral("/Empty.app"), QByteArray());
    f.bundle(f.system + QStringLiteral("/Broken.app"), QByteArray("<plist><dict><key>"));
    f.bundle(f.user + QStringLiteral("/foo.app"), xmlInfo(QStringLiteral("com.other.foo")));
    // A link to a bundle is not an application of its own; otherwise Foo would appear twice.
    makeLink(f.system + QStringLiteral("/Foo.app"), f.user + QStringLiteral("/Linked.app"));
    // Pages is protected because its identifier lies under com.apple. Sauce begins with the same
    // letters but has no dot after them, so it must stay removable.
    f.bundle(f.system + QStringLiteral("/Pages.app"), xmlInfo(QStringLiteral("com.apple.iWork.Pages")));
    f.bundle(f.system + QStringLiteral("/Sauce.app"), xmlInfo(QStringLiteral("com.applesauce.app")));
    f.bundle(f.system + QStringLiteral("/Quenfold.app"), xmlInfo(QStringLiteral("com.velmora.quenfold")));
    // Differs from our own identifier only in case and must not be taken for it.
    f.bundle(f.system + QStringLiteral("/Other Case.app"), xmlInfo(QStringLiteral("COM.velmora.quenfold")));
    // Written by Python's plistlib in its binary form.
    const QString binary = f.system + QStringLiteral("/Binary.app/Contents/Info.plist");
    // The script only opens the file for writing, so the folder has to exist before it runs.
    QDir().mkpath(QFileInfo(binary).path());
    // execute() returns the exit code of the program, or a negative number if it could not be run,
    // so this test needs python3 on the machine.
    ASSERT_EQ(QProcess::execute(QStringLiteral("python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import plistlib,sys; open(sys.argv[1],'wb').write(plistlib.dumps("
                                                "{'CFBundleIdentifier':'org.binary.app','CFBundleVersion':'9'},"
                                                "fmt=plistlib.FMT_BINARY))"),
                                 binary}),
              0);

    const QList<InstalledApp> apps = f.uninstaller(QStringLiteral("com.velmora.quenfold")).installedApps();
    // Digits are sorted by value, which puts App 2 before App 10.
    EXPECT_EQ(names(apps), (QStringList{QStringLiteral("App 2"), QStringLiteral("App 10"), QStringLiteral("Binary"),
                                        QStringLiteral("Foo"), QStringLiteral("foo"), QStringLiteral("Other Case"),
                                        QStringLiteral("Pages"), QStringLiteral("Quenfold"), QStringLiteral("Sauce")}));
    // Compares the exact name, which tells Foo from foo. The name has to be in the list, as the
    // result is dereferenced directly.
    const auto find = [&](const QString& name) { return *std::find_if(apps.begin(), apps.end(), [&](auto& a) { return a.name == name; }); };
    EXPECT_EQ(find(QStringLiteral("Foo")).version, QStringLiteral("2.1"));
    EXPECT_EQ(find(QStringLiteral("Foo")).path, f.system + QStringLiteral("/Foo.app"));
    EXPECT_EQ(find(QStringLiteral("App 10")).version, QStringLiteral("77"));
    EXPECT_EQ(find(QStringLiteral("App 2")).version, std::nullopt);
    EXPECT_EQ(find(QStringLiteral("Binary")).bundleID, QStringLiteral("org.binary.app"));
    EXPECT_EQ(find(QStringLiteral("Binary")).version, QStringLiteral("9"));
    EXPECT_EQ(find(QStringLiteral("Pages")).protectedReason, QStringLiteral("Part of the system"));
    EXPECT_EQ(find(QStringLiteral("Sauce")).protectedReason, std::nullopt);
    EXPECT_EQ(find(QStringLiteral("Quenfold")).protectedReason, QStringLiteral("This is Quenfold itself"));
    EXPECT_EQ(find(QStringLiteral("Other Case")).protectedReason, std::nullopt);
    EXPECT_FALSE(find(QStringLiteral("Foo")).isAppStore);
}

TEST(AppUninstallerMacTest, UnreadableInfoListsNothing)
{
    MacFixture f;
    const QString info = f.bundle(f.system + QStringLiteral("/Locked.app"), xmlInfo(QStringLiteral("com.maker.locked")))
                         + QStringLiteral("/Contents/Info.plist");
    ASSERT_EQ(::chmod(QFile::encodeName(info).constData(), 0), 0);
    // The unprivileged process below must be able to reach the folder, so that the plist's own
    // mode is what stops it.
    openForOthers(f.system);
    const AppUninstaller uninstaller = f.uninstaller();
    // File modes do not stop root, so the listing runs without privileges. The count is what comes
    // back; 0 means the locked bundle was dropped and not listed with gaps.
    EXPECT_EQ(runAsUnprivileged([&] { return int(uninstaller.installedApps().size()); }), 0);
    ::chmod(QFile::encodeName(info).constData(), 0644);
}

// The size is the space taken on disk and not the length of the files. A link counts as itself,
// and folders add nothing of their own.
TEST(AppUninstallerTest, SizeCountsAllocatedBytes)
{
    TestFolder folder;
    const QString big = folder.write(QStringLiteral("big/data"), QByteArray(200000, 'b'));
    const QString link = folder.file(QStringLiteral("link"));
    makeLink(folder.file(QStringLiteral("big")), link);
    folder.mkdir(QStringLiteral("empty/a/b"));
    folder.write(QStringLiteral("hidden/.secret"), QByteArray(10000, 'h'));
    const QString sparse = folder.file(QStringLiteral("sparse/file"));
    QDir().mkpath(QFileInfo(sparse).path());
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Growing a file without writing to it leaves a hole: the length is 50 million bytes, but
        // hardly a block is allocated. A count by length would fail the limit of one million
        // below.
        ASSERT_TRUE(file.resize(50'000'000));
    }
    struct stat linkInfo {};
    // lstat looks at the link itself, where stat would follow it to the folder.
    ASSERT_EQ(::lstat(QFile::encodeName(link).constData(), &linkInfo), 0);
    struct stat bigInfo {};
    ASSERT_EQ(::stat(QFile::encodeName(big).constData(), &bigInfo), 0);

    EXPECT_EQ(AppUninstaller::size(folder.file(QStringLiteral("missing"))), 0);
    // st_blocks counts units of 512 bytes whatever the block size of the file system.
    EXPECT_EQ(AppUninstaller::size(link), qint64(linkInfo.st_blocks) * 512);
    EXPECT_EQ(AppUninstaller::size(folder.file(QStringLiteral("empty"))), 0);
    // Allocation rounds up, so only a lower bound is certain: with blocks of 4096 bytes, 10000
    // bytes take three of them, or 12288.
    EXPECT_GE(AppUninstaller::size(folder.file(QStringLiteral("hidden"))), 10000);
    EXPECT_LT(AppUninstaller::size(folder.file(QStringLiteral("sparse"))), 1'000'000);
    // Equal to the one file inside, so the folder's own blocks are not part of the sum.
    EXPECT_EQ(AppUninstaller::size(folder.file(QStringLiteral("big"))), qint64(bigInfo.st_blocks) * 512);
}

// An entry belongs to an application if it carries its identifier, alone or continued after a dot,
// or in some folders if it carries its name. Case is ignored in both. The near misses written
// below must stay out of the result.
TEST(AppUninstallerMacTest, LeftoversByIdentifierAndName)
{
    MacFixture f;
    const QString id = QStringLiteral("com.Maker.Tool");
    const QString prefs = f.leftover(QStringLiteral("Preferences/com.Maker.Tool.plist"), 5000);
    f.leftover(QStringLiteral("Saved Application State/com.Maker.Tool.savedState/x"), 300);
    f.leftover(QStringLiteral("Containers/com.Maker.Tool/data"), 9000);
    f.leftover(QStringLiteral("Caches/com.maker.tool/c"), 100);
    f.leftover(QStringLiteral("Application Support/tool box/x"), 100);
    // In Group Containers the identifier may come after a team or group prefix; the same kind of
    // name in Caches is refused below.
    f.leftover(QStringLiteral("Group Containers/TEAM123.com.Maker.Tool/x"), 100);
    f.leftover(QStringLiteral("Group Containers/group.com.Maker.Tool.shared/x"), 100);
    const QString agent = f.leftover(QStringLiteral("LaunchAgents/com.Maker.Tool.updater.plist"), 100);
    f.leftover(QStringLiteral("Preferences/tool box"));                  // name only outside the name rows
    f.leftover(QStringLiteral("Caches/TEAM123.com.Maker.Tool"));          // identifier not at the start
    f.leftover(QStringLiteral("Caches/com.Maker.ToolKit"));               // continues without a dot
    f.leftover(QStringLiteral("Caches/.com.Maker.Tool"));                 // hidden
    f.leftover(QStringLiteral("Caches/com.Maker.Tool.helper/x"), 100);    // another installed application's
    const QString bundle = f.bundle(f.system + QStringLiteral("/Tool Box.app"), xmlInfo(id));

    const AppUninstaller uninstaller = f.uninstaller();
    const InstalledApp tool = app(QStringLiteral("Tool Box"), id, bundle);
    // Its identifier extends the tool's by a further part, so the helper's cache would match the
    // tool too. Being in the list of installed applications is what keeps that cache its own.
    const InstalledApp helper = app(QStringLiteral("Helper"), QStringLiteral("com.maker.tool.helper"));
    const QList<AppLeftover> found = uninstaller.leftovers(tool, {tool, helper});
    const QString lib = f.library + u'/';
    const QStringList expected = {lib + QStringLiteral("Containers/com.Maker.Tool"), prefs,
                                  lib + QStringLiteral("Saved Application State/com.Maker.Tool.savedState"),
                                  lib + QStringLiteral("Application Support/tool box"),
                                  lib + QStringLiteral("Caches/com.maker.tool"),
                                  lib + QStringLiteral("Group Containers/TEAM123.com.Maker.Tool"),
                                  lib + QStringLiteral("Group Containers/group.com.Maker.Tool.shared"), agent};
    const QStringList foundPaths = paths(found);
    // Compared as sets, because entries of the same size have no order the test could rely on.
    EXPECT_EQ(QSet<QString>(foundPaths.begin(), foundPaths.end()), QSet<QString>(expected.begin(), expected.end()));
    // A set hides duplicates, so the count is checked separately. It is an ASSERT because the
    // loops below make sense only for the right number.
    ASSERT_EQ(found.size(), expected.size());
    // Only these two have a place fixed by size: 9000 bytes, then 5000. The others hold 100 to 300
    // bytes.
    EXPECT_EQ(foundPaths.mid(0, 2), expected.mid(0, 2));
    for (qsizetype i = 1; i < found.size(); ++i)
        EXPECT_GE(found[i - 1].sizeBytes, found[i].sizeBytes);
    for (const AppLeftover& item : found) {
        SCOPED_TRACE(item.path.toStdString());
        // The owner is the application's identifier as it spells it, even for the cache folder
        // written in lower case.
        EXPECT_EQ(item.owner, id);
        EXPECT_EQ(item.matchedByName, item.path.endsWith(QStringLiteral("tool box")));
        EXPECT_EQ(item.sizeBytes, AppUninstaller::size(item.path));
    }
    EXPECT_EQ(title(Kind::launchAgents), QStringLiteral("Background launcher"));
    // Without the other application installed, its folder counts as this one's.
    EXPECT_EQ(uninstaller.leftovers(tool).size(), expected.size() + 1);
    // Three-letter and shared names are never matched by name.
    f.leftover(QStringLiteral("Application Support/Zed/x"));
    f.leftover(QStringLiteral("Application Support/Google/x"));
    // Both folders exist under exactly these names, so an empty result means that the match by
    // name was refused.
    EXPECT_TRUE(uninstaller.leftovers(app(QStringLiteral("Zed"), QStringLiteral("dev.zed.Zed"))).isEmpty());
    EXPECT_TRUE(uninstaller.leftovers(app(QStringLiteral("Google"), QStringLiteral("com.google.G"))).isEmpty());
}

TEST(AppUninstallerMacTest, IdentifiersFromEntryNames)
{
    // No folders are needed: the identifier is worked out from the entry's name, its kind and the
    // platform's table.
    const AppUninstaller uninstaller({}, std::nullopt, UninstallerTable::macOS());
    struct Case {
        const char* entry;
        Kind kind;
        std::optional<QString> expected;
    };
    // The kind decides what is cut off the end. Preferences lose .plist and then a trailing UUID,
    // so both com.maker.app.plist and the UUID form give com.maker.app, while in Caches the UUID
    // stays. What remains needs at least three parts, none empty, without spaces or brackets, and
    // a first part that is accepted, which team1 and systemgroup are not. Letters beyond ASCII,
    // underscores and hyphens are allowed.
    const Case cases[] = {
        {"com.maker.app.plist", Kind::preferences, QStringLiteral("com.maker.app")},
        {"com.maker.app.savedState.plist", Kind::savedState, QStringLiteral("com.maker.app")},
        {"com.maker.app.0A1B2C3D-4E5F-6789-ABCD-EF0123456789.plist", Kind::preferences, QStringLiteral("com.maker.app")},
        {"com.maker.app.0A1B2C3D-4E5F-6789-ABCD-EF0123456789", Kind::caches,
         QStringLiteral("com.maker.app.0A1B2C3D-4E5F-6789-ABCD-EF0123456789")},
        {"com.maker.app.binarycookies", Kind::cookies, QStringLiteral("com.maker.app")},
        {"maker.app", Kind::caches, std::nullopt},
        {"com..app", Kind::caches, std::nullopt},
        {"team1.maker.app", Kind::caches, std::nullopt},
        {"systemgroup.com.apple.x", Kind::caches, std::nullopt},
        {"com.maker.my app", Kind::caches, std::nullopt},
        {"com.maker.app(1)", Kind::caches, std::nullopt},
        {"de.ümlaut.App_2-x", Kind::caches, QStringLiteral("de.ümlaut.App_2-x")},
        {"com.maker.app.desktop", Kind::caches, QStringLiteral("com.maker.app.desktop")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(uninstaller.bundleID(QString::fromUtf8(c.entry), c.kind), c.expected);
    }
    // The same name as in the last row above, but this table treats .desktop as an ending to cut
    // off.
    const AppUninstaller freedesktop({}, std::nullopt, UninstallerTable::freedesktop());
    EXPECT_EQ(freedesktop.bundleID(QStringLiteral("com.maker.app.desktop"), Kind::applicationSupport),
              QStringLiteral("com.maker.app"));
}

TEST(AppUninstallerMacTest, OrphanGroups)
{
    MacFixture f;
    // These four entries from four folders all lead to com.gone.app and must end up in one group,
    // with the UUID and the endings removed.
    f.leftover(QStringLiteral("Preferences/com.gone.app.plist"), 100);
    f.leftover(QStringLiteral("Caches/com.gone.app/x"), 90000);
    f.leftover(QStringLiteral("Preferences/ByHost/com.gone.app.0A1B2C3D-4E5F-6789-ABCD-EF0123456789.plist"), 100);
    f.leftover(QStringLiteral("Cookies/com.gone.app.binarycookies"), 100);
    f.leftover(QStringLiteral("Caches/com.small.one/x"), 100);
    f.leftover(QStringLiteral("Caches/com.apple.Safari/x"));
    f.leftover(QStringLiteral("Caches/org.cups.x/y"));
    // Neither a group container nor a launch agent makes a group here, so com.gone2.app is not
    // reported.
    f.leftover(QStringLiteral("Group Containers/group.com.gone2.app/x"));
    f.leftover(QStringLiteral("LaunchAgents/com.gone2.app.plist"));
    // Three ways an installed application keeps an entry: com.installed.app.helper extends its
    // identifier, com.installed is the beginning of it, and com.vendor.other shares the first two
    // parts with com.vendor.main.
    f.leftover(QStringLiteral("Caches/com.installed.app.helper/x"));
    f.leftover(QStringLiteral("Caches/com.installed/x"));
    f.leftover(QStringLiteral("Caches/com.vendor.other/x"));
    f.leftover(QStringLiteral("Caches/com.known.elsewhere/x"));
    f.leftover(QStringLiteral("Caches/maker.app/x"));
    const QList<InstalledApp> installed = {app(QStringLiteral("A"), QStringLiteral("com.installed.app")),
                                           app(QStringLiteral("B"), QStringLiteral("com.vendor.main"))};

    // The callback is asked about identifiers that the list does not cover. Here it vouches for
    // one, which must then disappear from the result.
    const QList<OrphanGroup> groups = f.uninstaller().orphans(
        installed, [](const QString& id) { return id == QLatin1String("com.known.elsewhere"); });
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].bundleID, QStringLiteral("com.gone.app"));
    ASSERT_EQ(groups[0].items.size(), 4);
    // The 90000 bytes of cache come first: items are sorted by size, and so are the groups by
    // their totals.
    EXPECT_EQ(groups[0].items[0].path, f.library + QStringLiteral("/Caches/com.gone.app"));
    EXPECT_EQ(groups[0].items[0].kind, Kind::caches);
    EXPECT_EQ(groups[1].bundleID, QStringLiteral("com.small.one"));
    EXPECT_GT(groups[0].totalBytes(), groups[1].totalBytes());
}

// A path may be removed only if it is absolute, exists, is not hidden and lies directly in one of
// the Library folders the table knows. The folder itself and anything deeper inside an entry are
// refused.
TEST(AppUninstallerMacTest, LeftoverSafetyTable)
{
    MacFixture f;
    const QString entry = f.leftover(QStringLiteral("Caches/com.x.y"));
    f.leftover(QStringLiteral("Caches/com.x.z/inner"));
    f.leftover(QStringLiteral("Caches/.hidden"));
    f.leftover(QStringLiteral("Elsewhere/com.x.y"));
    // The target does not exist, but the link does, and the link is the thing that would be
    // removed.
    makeLink(f.folder.file(QStringLiteral("gone")), f.library + QStringLiteral("/Caches/dangling"));
    const QString lib = f.library;
    struct Case {
        QString path;
        bool expected;
    };
    // Dots are resolved before the place is judged: Caches/com.x.z/../com.x.y is Caches/com.x.y
    // and is accepted.
    const Case cases[] = {
        {entry, true},
        {lib + QStringLiteral("/Caches"), false},
        {lib + QStringLiteral("/Caches/com.x.z/inner"), false},
        {lib + QStringLiteral("/Caches/.hidden"), false},
        {lib + QStringLiteral("/Caches/missing"), false},
        {lib + QStringLiteral("/Elsewhere/com.x.y"), false},
        {lib + QStringLiteral("/Caches/com.x.z/../com.x.y"), true},
        {lib + QStringLiteral("/Caches/dangling"), true},
        {lib + QStringLiteral("/Caches/../Caches/./com.x.y"), true},
        {QStringLiteral("Caches/com.x.y"), false},
    };
    const AppUninstaller uninstaller = f.uninstaller();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(uninstaller.isSafeToRemove(c.path), c.expected);
    }
}

TEST(AppUninstallerMacTest, ApplicationSafetyTable)
{
    MacFixture f;
    const QString plain = f.bundle(f.system + QStringLiteral("/Plain.app"), xmlInfo(QStringLiteral("com.m.plain")));
    const QString sub = f.bundle(f.system + QStringLiteral("/Sub/Sub.app"), xmlInfo(QStringLiteral("com.m.sub")));
    const QString deep = f.bundle(f.system + QStringLiteral("/A/B/Deep.app"), xmlInfo(QStringLiteral("com.m.deep")));
    const QString outside = f.bundle(f.folder.file(QStringLiteral("Out.app")), xmlInfo(QStringLiteral("com.m.out")));
    const QString changed = f.bundle(f.system + QStringLiteral("/Changed.app"), xmlInfo(QStringLiteral("com.m.new")));
    // Path and identifier are right, so the protected reason alone must be enough to refuse it.
    InstalledApp guarded = app(QStringLiteral("P"), QStringLiteral("com.m.plain"), plain);
    guarded.protectedReason = QStringLiteral("Part of macOS");
    struct Case {
        const char* name;
        InstalledApp app;
        bool expected;
    };
    // The application passed in is compared with what is on disk now. Changed.app holds com.m.new,
    // so a record that still says com.m.old no longer describes it and is refused.
    const Case cases[] = {
        {"directly in the folder", app(QStringLiteral("Plain"), QStringLiteral("com.m.plain"), plain), true},
        {"one subfolder deep", app(QStringLiteral("Sub"), QStringLiteral("com.m.sub"), sub), true},
        {"two folders deep", app(QStringLiteral("Deep"), QStringLiteral("com.m.deep"), deep), false},
        {"outside the folders", app(QStringLiteral("Out"), QStringLiteral("com.m.out"), outside), false},
        {"identifier changed", app(QStringLiteral("Changed"), QStringLiteral("com.m.old"), changed), false},
        {"deleted", app(QStringLiteral("Gone"), QStringLiteral("com.m.gone"), f.system + QStringLiteral("/Gone.app")), false},
        {"protected", guarded, false},
        {"not a bundle", app(QStringLiteral("Plain"), QStringLiteral("com.m.plain"), plain + QStringLiteral("/Contents")), false},
        {"through ..", app(QStringLiteral("Plain"), QStringLiteral("com.m.plain"), f.system + QStringLiteral("/Sub/../Plain.app")), true},
    };
    const AppUninstaller uninstaller = f.uninstaller();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(uninstaller.isSafeToRemove(c.app), c.expected);
    }
}

TEST(AppUninstallerLinuxTest, ListsAppImagesAndTheUsersEntries)
{
    LinuxFixture f;
    const QString editor = f.appImage(QStringLiteral("Applications/Editor-1.2.AppImage"));
    const QString viewer = f.appImage(QStringLiteral(".local/bin/viewer.appimage"), 1);
    // Has the right name and place but not the AppImage mark, and no launcher starts it, so it is
    // not listed.
    f.folder.write(QStringLiteral("home/Applications/Fake.AppImage"), QByteArray(64, 'x'));
    f.appImage(QStringLiteral("Applications/Deeper/Nested.AppImage"));
    // This entry starts the AppImage above. The two become one application: the path is the
    // image's, while name, identifier and version come from the entry.
    f.entry(QStringLiteral("com.maker.Editor.desktop"),
            "Name=Editor Pro\nX-AppImage-Version=1.2\nExec=\"" + editor.toUtf8() + "\" %U\n");
    const QString notes = f.entry(QStringLiteral("notes.desktop"), "Name=Notes\nExec=/usr/bin/notes\n");
    // Entries are read one folder below the applications folder, as in wine/game.desktop, but not
    // two.
    const QString sub = f.entry(QStringLiteral("wine/Programs/game.desktop"), "Name=Too Deep\nExec=game\n");
    const QString one = f.entry(QStringLiteral("wine/game.desktop"), "Name=Game\nExec=game\n");
    f.entry(QStringLiteral("hidden.desktop"), "Name=Hidden\nNoDisplay=true\n");
    f.entry(QStringLiteral("gone.desktop"), "Name=Gone\nHidden=true\n");
    f.folder.write(QStringLiteral("home/.local/share/applications/link.desktop"), "[Desktop Entry]\nType=Link\nName=L\n");
    // An entry of the same name lies in the system folder, so this one only adjusts an application
    // of the system and is not listed as the user's own.
    f.entry(QStringLiteral("firefox.desktop"), "Name=My Firefox\nExec=firefox --private\n");
    f.folder.write(QStringLiteral("system/share/applications/firefox.desktop"), "[Desktop Entry]\nType=Application\n");
    // A valid header followed by two mebibytes of comment signs: the size alone keeps this entry
    // out of the list.
    f.folder.write(QStringLiteral("home/.local/share/applications/huge.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Huge\n" + QByteArray(2 << 20, '#'));
    // The link in /proc names the running test program. An entry that starts it is protected,
    // although its identifier, velmora, is not the one given to the uninstaller.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    f.entry(QStringLiteral("velmora.desktop"), "Name=Ourselves\nExec=" + self.toUtf8() + "\n");
    // An access time counts as last use only if it is later than the modification time. The editor
    // passes with 2000000000 against 1000000000; the viewer was read before it was last changed
    // and gets no date.
    setTimes(editor, 2'000'000'000, 1'000'000'000);
    setTimes(viewer, 1'000'000'000, 1'500'000'000);

    const QList<InstalledApp> apps = f.uninstaller().installedApps();
    EXPECT_EQ(names(apps), (QStringList{QStringLiteral("Editor Pro"), QStringLiteral("Game"), QStringLiteral("Notes"),
                                        QStringLiteral("Ourselves"), QStringLiteral("viewer")}));
    ASSERT_EQ(apps.size(), 5);
    EXPECT_EQ(apps[0].path, editor);
    EXPECT_EQ(apps[0].bundleID, QStringLiteral("com.maker.Editor"));
    EXPECT_EQ(apps[0].version, QStringLiteral("1.2"));
    EXPECT_EQ(apps[0].lastUsed, QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC));
    EXPECT_FALSE(apps[0].isAppStore);
    EXPECT_EQ(apps[1].path, one);
    EXPECT_EQ(apps[2].path, notes);
    EXPECT_EQ(apps[2].bundleID, QStringLiteral("notes"));
    EXPECT_EQ(apps[2].lastUsed, std::nullopt);
    EXPECT_EQ(apps[3].protectedReason, QStringLiteral("This is Quenfold itself"));
    // With no launcher to take an identifier from, the AppImage's file name serves, and the name
    // is that without its ending.
    EXPECT_EQ(apps[4].bundleID, QStringLiteral("viewer.appimage"));
    EXPECT_EQ(apps[4].lastUsed, std::nullopt);
    EXPECT_EQ(apps[4].protectedReason, std::nullopt);
    Q_UNUSED(sub);
}

TEST(AppUninstallerLinuxTest, RemovalSafetyAndLeftovers)
{
    LinuxFixture f;
    const QString image = f.appImage(QStringLiteral("Applications/Tool.AppImage"));
    // Starts /opt/tool and not the AppImage, so the two stay separate applications, both named
    // Tool.
    const QString entry = f.entry(QStringLiteral("org.maker.Tool.desktop"), "Name=Tool\nExec=/opt/tool\n");
    const QString config = f.folder.write(QStringLiteral("home/.config/org.maker.Tool/settings"), "x");
    const QString named = f.folder.write(QStringLiteral("home/.local/share/tool box/db"), "x");
    const QString cache = f.folder.write(QStringLiteral("home/.cache/org.maker.Tool/c"), QByteArray(40000, 'c'));
    const QString flatpak = f.folder.write(QStringLiteral("home/.var/app/org.maker.Tool/data"), "x");
    const QString autostart = f.folder.write(QStringLiteral("home/.config/autostart/org.maker.Tool.desktop"), "x");
    const AppUninstaller uninstaller = f.uninstaller();
    const QList<InstalledApp> apps = uninstaller.installedApps();
    ASSERT_EQ(apps.size(), 2);
    // Both applications have the same name, so the path is checked next to make sure that this is
    // the desktop entry.
    const InstalledApp tool = apps[1];
    ASSERT_EQ(tool.path, entry);

    const QString home = f.folder.home();
    // The cache of 40000 bytes comes first. The entries of one byte follow in an order that is not
    // alphabetical.
    EXPECT_EQ(paths(uninstaller.leftovers(tool, apps)),
              (QStringList{home + QStringLiteral("/.cache/org.maker.Tool"), home + QStringLiteral("/.config/org.maker.Tool"),
                           home + QStringLiteral("/.var/app/org.maker.Tool"), autostart}));
    // Only the name is changed. The folder "tool box" does not match Tool, but it does match Tool
    // Box with case ignored.
    InstalledApp renamed = tool;
    renamed.name = QStringLiteral("Tool Box");
    EXPECT_TRUE(paths(uninstaller.leftovers(renamed, apps)).contains(QFileInfo(named).path()));
    Q_UNUSED(config);
    Q_UNUSED(cache);
    Q_UNUSED(flatpak);

    struct Case {
        const char* name;
        InstalledApp app;
        bool expected;
    };
    InstalledApp renamedID = apps[0];
    renamedID.bundleID = QStringLiteral("other");
    const QString dangling = home + QStringLiteral("/Applications/Dangling.AppImage");
    // Unlike a leftover, where a dangling link is accepted, an application must lead to a real
    // file.
    makeLink(home + QStringLiteral("/nothing"), dangling);
    // The folder x in the path with dots is not created, so the dots must be resolved in the text
    // of the path; looking it up on disk would fail.
    const Case cases[] = {
        {"an AppImage", apps[0], true},
        {"a desktop entry", tool, true},
        {"an AppImage through ..", app(apps[0].name, apps[0].bundleID, home + QStringLiteral("/Applications/x/../Tool.AppImage")), true},
        {"identifier changed", renamedID, false},
        {"a dangling link", app(QStringLiteral("D"), QStringLiteral("Dangling.AppImage"), dangling), false},
        {"outside the folders", app(QStringLiteral("T"), QStringLiteral("Tool.AppImage"), home + QStringLiteral("/Tool.AppImage")), false},
        {"another extension", app(QStringLiteral("T"), QStringLiteral("Tool.AppImage"), image + QStringLiteral(".bak")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(uninstaller.isSafeToRemove(c.app), c.expected);
    }
}

TEST(AppUninstallerLinuxTest, FlatpakDataIsAnOrphanOnlyOnceTheFlatpakIsGone)
{
    LinuxFixture f;
    f.folder.write(QStringLiteral("home/.var/app/org.example.Viewer/cache/x"), QByteArray(3000, 'v'));
    // Data of the runtime itself, which no application entry covers, must not be reported either.
    f.folder.write(QStringLiteral("home/.var/app/org.freedesktop.Platform/x"), "x");
    const QString installed = f.folder.write(QStringLiteral("home/.local/share/flatpak/app/org.example.Viewer/current"), "x");
    // Only the file name matters here: the content is a single letter, yet the entry counts as a
    // sign that the application is installed.
    const QString exported = f.folder.write(QStringLiteral("system/share/applications/org.example.Viewer.desktop"), "x");
    const AppUninstaller uninstaller = f.uninstaller();
    // Made once and used for all three calls below, so it has to look at the disk each time it is
    // asked, not remember its first answer.
    const AppUninstaller::IsInstalled check = uninstaller.installedCheck();

    EXPECT_TRUE(uninstaller.orphans({}, check).isEmpty());
    // Removes the folder named after the application, not just the file in it.
    ASSERT_TRUE(QDir(QFileInfo(installed).path()).removeRecursively());
    EXPECT_TRUE(uninstaller.orphans({}, check).isEmpty()); // its entry still lies in a data folder
    ASSERT_TRUE(QFile::remove(exported));
    const QList<OrphanGroup> groups = uninstaller.orphans({}, check);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].bundleID, QStringLiteral("org.example.Viewer"));
    EXPECT_EQ(paths(groups[0].items), QStringList{f.folder.home() + QStringLiteral("/.var/app/org.example.Viewer")});
    EXPECT_EQ(groups[0].items[0].kind, Kind::containers);
}

// The identifier is fonts, which also names the folder where the desktop keeps the user's fonts.
// That folder must be left out, while fonts.conf in .config still counts as an entry of this
// application.
TEST(AppUninstallerLinuxTest, TheDesktopsOwnFoldersAreNeverLeftovers)
{
    LinuxFixture f;
    const QString entry = f.entry(QStringLiteral("fonts.desktop"), "Name=Fonts\nExec=/opt/fonts\n");
    f.folder.write(QStringLiteral("home/.local/share/fonts/a.ttf"), "f");
    const QString own = f.folder.write(QStringLiteral("home/.config/fonts.conf/x"), "c");
    const AppUninstaller uninstaller = f.uninstaller();
    const QList<InstalledApp> apps = uninstaller.installedApps();
    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(paths(uninstaller.leftovers(apps[0], apps)), QStringList{QFileInfo(own).path()});
    Q_UNUSED(entry);
}

TEST(AppUninstallerLinuxTest, ApplicationFilesAndTheProgramsTheyRun)
{
    LinuxFixture f;
    const QString image = f.appImage(QStringLiteral("Applications/Tool.AppImage"));
    const QString wrongType = f.appImage(QStringLiteral("Applications/Odd.AppImage"), 7);
    const QString launcher = f.entry(QStringLiteral("tool.desktop"),
                                     "Name=Tool\nIcon=tool-icon\nExec=" + image.toUtf8() + " --flag\n");
    // A bare command has to be looked up on PATH, so the test compares only the file name and not
    // the folder it is found in.
    const QString bare = f.entry(QStringLiteral("sleeper.desktop"), "Name=Sleeper\nExec=sleep 5\n");
    // The program here would be the shell, which says nothing about the application, so program()
    // has to return nothing.
    const QString shell = f.entry(QStringLiteral("script.desktop"), "Name=Script\nExec=sh -c \"echo hi\"\n");
    const QString document = f.folder.write(QStringLiteral("home/notes.txt"), "x");
    const AppUninstaller uninstaller = f.uninstaller();

    struct FileCase {
        const char* name;
        QString path;
        bool expected;
    };
    // A desktop entry is recognised at once, but an AppImage has to carry a known type: 7 is
    // refused despite the right name and folder.
    const FileCase files[] = {
        {"an AppImage", image, true},
        {"an unknown AppImage type", wrongType, false},
        {"a desktop entry", bare, true},
        {"a document", document, false},
        {"missing", f.folder.file(QStringLiteral("home/none.desktop")), false},
    };
    for (const FileCase& c : files) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(uninstaller.isApplicationFile(c.path), c.expected);
    }

    const QList<InstalledApp> apps = uninstaller.installedApps();
    ASSERT_EQ(names(apps), (QStringList{QStringLiteral("Script"), QStringLiteral("Sleeper"), QStringLiteral("Tool")}));
    // The launcher stands for the AppImage it starts, so the path is the image's and the icon name
    // is the launcher's.
    EXPECT_EQ(apps[2].path, image);
    EXPECT_EQ(apps[2].iconName, QStringLiteral("tool-icon"));
    const std::optional<AppUninstaller::Program> tool = uninstaller.program(apps[2]);
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->path, image);
    EXPECT_TRUE(tool->isAppImage);
    const std::optional<AppUninstaller::Program> sleeper = uninstaller.program(apps[1]);
    ASSERT_TRUE(sleeper);
    EXPECT_EQ(QFileInfo(sleeper->path).fileName(), QStringLiteral("sleep"));
    EXPECT_FALSE(sleeper->isAppImage);
    EXPECT_EQ(uninstaller.program(apps[0]), std::nullopt);
    Q_UNUSED(launcher);
    Q_UNUSED(shell);
}

// A launcher's program that is the user's own file directly in an
// application folder is the application, whatever its bytes; the launchers
// and autostart entries that start it leave with it.
TEST(AppUninstallerLinuxTest, ALaunchersOwnProgramIsTheApplication)
{
    LinuxFixture f;
    const QString home = f.folder.home();
    // Filled with one letter, so nothing in the content marks it as an AppImage. It is listed only
    // because a launcher starts it.
    const QString obsidian = f.folder.write(QStringLiteral("home/Applications/Obsidian.AppImage"), QByteArray(300000, 'o'));
    const QString launcher = f.entry(QStringLiteral("appimagekit_1a2b-Obsidian.desktop"),
                                     "Name=Obsidian\nIcon=obsidian\nExec=\"" + obsidian.toUtf8() + "\" --no-sandbox %U\n");
    // NoDisplay keeps this launcher out of the list, but it starts the same program and must be
    // found as a leftover.
    const QString second = f.entry(QStringLiteral("obsidian-safe-mode.desktop"),
                                    "Name=Obsidian (safe mode)\nNoDisplay=true\nExec=" + obsidian.toUtf8() + " --safe\n");
    // Nothing in this file name points to Obsidian; it can only be found by the program it starts.
    const QString autostart = f.folder.write(QStringLiteral("home/.config/autostart/start-notes.desktop"),
                                             "[Desktop Entry]\nType=Application\nExec=" + obsidian.toUtf8() + " --hidden\n");
    const QString config = f.folder.write(QStringLiteral("home/.config/obsidian/obsidian.json"), "{}");
    const QString otherStart = f.folder.write(QStringLiteral("home/.config/autostart/other.desktop"),
                                              "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n");
    const QString script = f.folder.write(QStringLiteral("home/.local/bin/ledger"), "#!/bin/sh\nexec true\n");
    f.entry(QStringLiteral("ledger.desktop"), "Name=Ledger\nExec=" + script.toUtf8() + " %f\n");
    const QString nested = f.folder.write(QStringLiteral("home/Applications/Tools/tool"), QByteArray(5000, 't'));
    f.entry(QStringLiteral("tool.desktop"), "Name=Tool\nExec=" + nested.toUtf8() + "\n");
    const QString outside = f.folder.write(QStringLiteral("home/bin/outside"), "x");
    const QString outsideEntry = f.entry(QStringLiteral("outside.desktop"), "Name=Outside\nExec=" + outside.toUtf8() + "\n");
    // Started only by a launcher that is not displayed, so it does not appear as an application.
    const QString helper = f.folder.write(QStringLiteral("home/Applications/helper"), "x");
    f.entry(QStringLiteral("helper.desktop"), "Name=Helper\nNoDisplay=true\nExec=" + helper.toUtf8() + "\n");
    const AppUninstaller uninstaller = f.uninstaller();

    const QList<InstalledApp> apps = uninstaller.installedApps();
    ASSERT_EQ(names(apps), (QStringList{QStringLiteral("Ledger"), QStringLiteral("Obsidian"), QStringLiteral("Outside"),
                                        QStringLiteral("Tool")}));
    struct Listed {
        const char* name;
        QString path;
        QString bundleID;
    };
    // The rows are matched to the applications by index and must therefore follow the listing's
    // order by name: Ledger, Obsidian, Outside, Tool.
    const Listed listed[] = {
        {"a plain script in ~/.local/bin", script, QStringLiteral("ledger")},
        {"a program without the AppImage magic", obsidian, QStringLiteral("appimagekit_1a2b-Obsidian")},
        {"a program outside the application folders: the entry", outsideEntry, QStringLiteral("outside")},
        {"a program in its own folder: the folder", QFileInfo(nested).path(), QStringLiteral("tool")},
    };
    for (qsizetype i = 0; i < apps.size(); ++i) {
        SCOPED_TRACE(listed[i].name);
        EXPECT_EQ(apps[i].path, listed[i].path);
        EXPECT_EQ(apps[i].bundleID, listed[i].bundleID);
        EXPECT_EQ(apps[i].protectedReason, std::nullopt);
        EXPECT_TRUE(uninstaller.isSafeToRemove(apps[i]));
    }
    const InstalledApp& app = apps[1];
    EXPECT_EQ(app.iconName, QStringLiteral("obsidian"));
    EXPECT_GE(AppUninstaller::size(app.path), 300000);
    // Reported as an AppImage even though the bytes are not one, so here the file name decides.
    EXPECT_EQ(uninstaller.program(app), (AppUninstaller::Program{obsidian, true}));

    // Both lists are sorted because leftovers() orders by size, and these small files give no
    // order to rely on.
    QStringList found = paths(uninstaller.leftovers(app, apps));
    found.sort();
    QStringList expected = {QFileInfo(config).path(), autostart, launcher, second};
    expected.sort();
    EXPECT_EQ(found, expected);
    EXPECT_FALSE(found.contains(otherStart));

    // The launcher now starts something else: the program is no longer this application.
    f.entry(QStringLiteral("appimagekit_1a2b-Obsidian.desktop"), "Name=Obsidian\nExec=/usr/bin/obsidian\n");
    // The second launcher starts the program too and has to go, so that no launcher in the
    // applications folder leads to it any more.
    ASSERT_TRUE(QFile::remove(second));
    EXPECT_FALSE(uninstaller.isSafeToRemove(app));
}

// A plain program in a folder of its own under ~/Applications: the folder is
// the application (listed with its size, moved whole), and its launchers,
// autostart entry, desktop copy and icons are leftovers the user sees.
TEST(AppUninstallerLinuxTest, AProgramsOwnFolderIsTheApplication)
{
    LinuxFixture f;
    const QString program = f.folder.write(QStringLiteral("home/Applications/Pixelnest/pixelnest"), QByteArray(200000, 'p'));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Belongs to no launcher but lies in the program's folder. With the program's 200000 bytes it
    // makes up the 600000 expected below.
    f.folder.write(QStringLiteral("home/Applications/Pixelnest/resources/data.pak"), QByteArray(400000, 'r'));
    const QString folder = QFileInfo(program).path();
    const QString launcher =
        f.entry(QStringLiteral("pixelnest.desktop"), "Name=Pixelnest\nIcon=pixelnest\nExec=" + program.toUtf8() + " %F\n");
    const QString autostart = f.folder.write(QStringLiteral("home/.config/autostart/pixelnest-tray.desktop"),
                                             "[Desktop Entry]\nType=Application\nExec=" + program.toUtf8() + " --tray\n");
    const QString config = f.folder.write(QStringLiteral("home/.config/Pixelnest/settings.ini"), "a=1");
    const QString cache = f.folder.write(QStringLiteral("home/.cache/pixelnest/thumbs.db"), QByteArray(1000, 'c'));
    const QString icon48 = f.folder.write(QStringLiteral("home/.local/share/icons/hicolor/48x48/apps/pixelnest.png"), "png");
    const QString iconSvg =
        f.folder.write(QStringLiteral("home/.local/share/icons/hicolor/scalable/apps/pixelnest.svg"), "<svg/>");
    const QString otherIcon = f.folder.write(QStringLiteral("home/.local/share/icons/hicolor/48x48/apps/other.png"), "png");
    const QString desktop = f.folder.mkdir(QStringLiteral("home/Desktop"));
    // The copy on the desktop is matched by the program it starts; Notes.desktop beside it starts
    // another one and stays.
    const QString copy = f.folder.write(QStringLiteral("home/Desktop/Pixelnest.desktop"),
                                        "[Desktop Entry]\nType=Application\nExec=" + program.toUtf8() + "\n");
    const QString unrelated = f.folder.write(QStringLiteral("home/Desktop/Notes.desktop"),
                                             "[Desktop Entry]\nType=Application\nExec=/usr/bin/notes\n");

    // Built by hand because the fixture's uninstaller() sets no desktop folder, and the copy on
    // the desktop is to be found here.
    AppUninstaller::Folders folders;
    folders.home = f.folder.home();
    folders.systemDataFolders = QStringList{f.systemData};
    folders.desktopFolder = desktop;
    const AppUninstaller uninstaller(folders, QStringLiteral("velmora-quenfold"), UninstallerTable::freedesktop());

    const QList<InstalledApp> apps = uninstaller.installedApps();
    ASSERT_EQ(names(apps), QStringList{QStringLiteral("Pixelnest")});
    const InstalledApp& app = apps.first();
    EXPECT_EQ(app.path, folder);
    EXPECT_EQ(app.bundleID, QStringLiteral("pixelnest"));
    EXPECT_GE(AppUninstaller::size(app.path), 600000);
    EXPECT_EQ(uninstaller.program(app), (AppUninstaller::Program{program, false}));
    EXPECT_TRUE(uninstaller.isSafeToRemove(app));
    // Asking for the folder by its path must give the same record as the listing, field by field
    // as far as the comparison goes.
    EXPECT_EQ(uninstaller.makeApp(folder), app);
    // A folder inside the program's folder is no application of its own.
    EXPECT_EQ(uninstaller.makeApp(folder + QStringLiteral("/resources")), std::nullopt);

    QStringList found = paths(uninstaller.leftovers(app, apps));
    found.sort();
    QStringList expected = {launcher, autostart, QFileInfo(config).path(), QFileInfo(cache).path(), icon48, iconSvg, copy};
    expected.sort();
    EXPECT_EQ(found, expected);
    // Whatever leftovers() offers must also pass the check made for a single path, and must have a
    // folder that its removal is bound to.
    for (const QString& path : expected) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(uninstaller.isSafeToRemove(path));
        EXPECT_FALSE(uninstaller.removalRoot(path).isEmpty());
    }
    // isSafeToRemove() judges place and form only. Whether an icon belongs to the application is
    // decided by leftovers(), so another application's icon passes here but is not offered.
    EXPECT_TRUE(uninstaller.isSafeToRemove(otherIcon));
    EXPECT_FALSE(found.contains(otherIcon));
    EXPECT_FALSE(found.contains(unrelated));
    EXPECT_FALSE(uninstaller.isSafeToRemove(f.folder.write(QStringLiteral("home/Desktop/notes.txt"), "x")));

    // An icon another installed application names too is not this one's.
    InstalledApp other = app;
    // A second application with the same icon name at another path. The icon is then shared, and
    // removing it would take it from the other one.
    other.path = f.folder.path() + QStringLiteral("/elsewhere");
    EXPECT_FALSE(paths(uninstaller.leftovers(app, {app, other})).contains(icon48));
    // A theme name that is not the application's own is never searched for.
    InstalledApp themed = app;
    themed.iconName = QStringLiteral("other");
    EXPECT_FALSE(paths(uninstaller.leftovers(themed, {themed})).contains(otherIcon));

    // Without its launcher the folder is no application any more.
    ASSERT_TRUE(QFile::remove(launcher));
    EXPECT_FALSE(uninstaller.isSafeToRemove(app));
}

// A folder of several programs, or of AppImages, only groups applications:
// each launched program in it (or its own folder there) is listed and
// removed alone, while a folder whose launchers all start one program stays
// that program's own folder.
TEST(AppUninstallerLinuxTest, AFolderOfSeveralProgramsGroupsApplications)
{
    LinuxFixture f;
    // Uses EXPECT because ASSERT needs a function that returns nothing, and this one returns the
    // path.
    const auto program = [&](const QString& relative, qsizetype bytes) {
        const QString path = f.folder.write(QStringLiteral("home/Applications/") + relative, QByteArray(bytes, 'p'));
        EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        return path;
    };
    // `exec` is written as it stands, so a caller adds quotes or arguments itself. `more` holds
    // whole further lines with their own newlines.
    const auto launcher = [&](const QString& id, const QString& name, const QString& exec, const QByteArray& more = {}) {
        return f.entry(id + QStringLiteral(".desktop"), "Name=" + name.toUtf8() + "\nExec=" + exec.toUtf8() + "\n" + more);
    };
    const QString games = f.folder.file(QStringLiteral("home/Applications/Games"));
    const QString tetris = program(QStringLiteral("Games/tetris/tetris"), 30000);
    // 20000 bytes next to the program's 30000 account for the 50000 expected as Tetris's size.
    f.folder.write(QStringLiteral("home/Applications/Games/tetris/data/blocks.dat"), QByteArray(20000, 'b'));
    const QString chess = program(QStringLiteral("Games/chess/chess"), 5000);
    // Lies directly in the group, not in a folder of its own, so the file itself is the
    // application.
    const QString mines = program(QStringLiteral("Games/mines"), 4000);
    const QString tetrisEntry = launcher(QStringLiteral("tetris"), QStringLiteral("Tetris"), tetris);
    const QString chessEntry = launcher(QStringLiteral("chess"), QStringLiteral("Chess"), chess);
    launcher(QStringLiteral("mines"), QStringLiteral("Mines"), mines + QStringLiteral(" --easy"));
    const QString images = f.folder.file(QStringLiteral("home/Applications/AppImages"));
    const QString editor = f.appImage(QStringLiteral("Applications/AppImages/Editor.AppImage"));
    const QString viewer = f.appImage(QStringLiteral("Applications/AppImages/Viewer.AppImage"));
    // Has the right content and place but no launcher. Inside a group that is not enough to be
    // listed.
    const QString unlaunched = f.appImage(QStringLiteral("Applications/AppImages/Unlaunched.AppImage"));
    const QString editorEntry = launcher(QStringLiteral("appimagekit-editor"), QStringLiteral("Editor"), editor,
                                         "X-AppImage-Version=2.0\n");
    launcher(QStringLiteral("appimagekit-viewer"), QStringLiteral("Viewer"), QLatin1Char('"') + viewer + QLatin1Char('"'));
    const QString notewise = f.folder.file(QStringLiteral("home/Applications/Notewise"));
    const QString notes = program(QStringLiteral("Notewise/notewise"), 8000);
    f.folder.write(QStringLiteral("home/Applications/Notewise/lib/libnote.so"), QByteArray(6000, 'l'));
    launcher(QStringLiteral("notewise"), QStringLiteral("Notewise"), notes);
    // A second launcher for the same program with another argument. The program is what counts, so
    // Notewise is listed once and stays the owner of its folder.
    const QString privateEntry =
        launcher(QStringLiteral("notewise-private"), QStringLiteral("Notewise"), notes + QStringLiteral(" --private"));
    // A hidden helper beside the one program does not make its folder a group.
    const QString helper = program(QStringLiteral("Notewise/lib/helper"), 100);
    launcher(QStringLiteral("notewise-helper"), QStringLiteral("Helper"), helper, "NoDisplay=true\n");
    const AppUninstaller uninstaller = f.uninstaller();

    const QList<InstalledApp> apps = uninstaller.installedApps();
    ASSERT_EQ(names(apps), (QStringList{"Chess", "Editor", "Mines", "Notewise", "Tetris", "Viewer"}));
    struct Listed {
        const char* name;
        QString path;
        QString bundleID;
        AppUninstaller::Program program;
    };
    // Follows the listing's order by name, since rows and applications are compared by index.
    const Listed listed[] = {
        {"a program in its own folder of a group", QFileInfo(chess).path(), "chess", {chess, false}},
        {"an AppImage of a group", editor, "appimagekit-editor", {editor, true}},
        {"a program file directly in a group", mines, "mines", {mines, false}},
        // Either of its two launchers names it, the first the listing meets.
        {"a folder whose launchers start one program", notewise, "notewise*", {notes, false}},
        {"another program folder of the same group", QFileInfo(tetris).path(), "tetris", {tetris, false}},
        {"another AppImage of the group", viewer, "appimagekit-viewer", {viewer, true}},
    };
    for (qsizetype i = 0; i < apps.size(); ++i) {
        SCOPED_TRACE(listed[i].name);
        EXPECT_EQ(apps[i].path, listed[i].path);
        // The star is this table's own mark for a prefix: "notewise*" accepts both notewise and
        // notewise-private.
        if (listed[i].bundleID.endsWith(u'*')) {
            EXPECT_TRUE(apps[i].bundleID.startsWith(listed[i].bundleID.chopped(1))) << apps[i].bundleID.toStdString();
        } else {
            EXPECT_EQ(apps[i].bundleID, listed[i].bundleID);
        }
        EXPECT_EQ(uninstaller.program(apps[i]), listed[i].program);
        EXPECT_TRUE(uninstaller.isSafeToRemove(apps[i]));
        // The way back from the path must lead to the same record, even for Notewise, where two
        // launchers compete to name it.
        EXPECT_EQ(uninstaller.makeApp(apps[i].path), apps[i]);
    }
    EXPECT_EQ(apps[1].version, QStringLiteral("2.0"));
    const InstalledApp& tetrisApp = apps[4];
    EXPECT_GE(AppUninstaller::size(tetrisApp.path), 50000);
    // Smaller than the whole group, so the neighbours' files are not counted as Tetris's.
    EXPECT_LT(AppUninstaller::size(tetrisApp.path), AppUninstaller::size(games));
    // The launchers of Chess and Mines start programs in the same group but must not be taken for
    // Tetris's.
    EXPECT_EQ(paths(uninstaller.leftovers(tetrisApp, apps)), QStringList{tetrisEntry});

    // The grouping folders are no applications, not even when asked about
    // by path; nor is an AppImage of a group that nothing launches.
    for (const QString& folder : {games, images}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(uninstaller.makeApp(folder), std::nullopt);
        // A real application's record with only the path changed to the group: the identifier
        // alone must not open the way to removing the neighbours.
        InstalledApp whole = tetrisApp;
        whole.path = folder;
        EXPECT_FALSE(uninstaller.isSafeToRemove(whole));
    }

    // What a drop stands for.
    const struct {
        const char* name;
        QString dropped;
        // The path of the listed application that the dropped item stands for, or nothing.
        // Dropping the tetris program gives the folder Games/tetris, and dropping an AppImage's
        // launcher gives the AppImage.
        std::optional<QString> app;
    } drops[] = {
        {"a program's folder in a group", QFileInfo(tetris).path(), QFileInfo(tetris).path()},
        {"the program in it", tetris, QFileInfo(tetris).path()},
        {"a plain program", mines, mines},
        {"a listed AppImage's launcher", editorEntry, editor},
        {"a launcher of a program's folder", privateEntry, notewise},
        {"a program's own folder", notewise, notewise},
        {"a grouping folder", games, std::nullopt},
        {"an AppImage nothing launches", unlaunched, std::nullopt},
        {"a launcher of a grouped program", chessEntry, QFileInfo(chess).path()},
    };
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.name);
        EXPECT_EQ(uninstaller.listedApp(drop.dropped, apps), drop.app);
    }
    // The file has no ending that marks it; a launcher starting it makes it an application file.
    EXPECT_TRUE(uninstaller.isApplicationFile(mines));
    EXPECT_FALSE(uninstaller.isApplicationFile(games));
    EXPECT_FALSE(uninstaller.isApplicationFile(f.folder.write(QStringLiteral("home/notes.txt"), "x")));

    // With one of its two programs gone, Games is Tetris's own folder again.
    ASSERT_TRUE(QFile::remove(chessEntry));
    // Only launchers are removed, those of Chess and Mines; their program files stay. What makes a
    // folder a group is therefore how many of its programs are launched, not how many lie in it.
    ASSERT_TRUE(QFile::remove(f.folder.file(QStringLiteral("home/.local/share/applications/mines.desktop"))));
    // The empty InstalledApp turns a missing result into a plain mismatch of names, where
    // dereferencing an empty optional would be undefined.
    EXPECT_EQ(uninstaller.makeApp(games).value_or(InstalledApp()).name, QStringLiteral("Tetris"));
}
