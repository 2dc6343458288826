/*
 * Scans real folders built by TestFolder and checks what FileScanner records, what it leaves out
 * and how it reports that. A scan reduces the requested roots to the outermost ones and walks
 * those that are not protected. Protected folders, projects and other mounts are named in lists of
 * their own, unreadable folders are counted and sampled, and each file carries the root it was
 * found under. The path helpers sort their results, so expectations do not depend on walking
 * order. Tests that need a mount or a home in /var/home skip themselves when they cannot have one.
 */
#include "Files/FileScanner.h"

#include "Files/PauseGate.h"
#include "Platform/NativeName.h"
#include "Platform/TreeWalker.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/ToolError.h"
#include "Support/SystemHome.h"
#include "Support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <cstring>
#include <future>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using velmora::test::TestFolder;
using velmora::test::SystemHome;

namespace {

// Paths of the recorded files relative to `base`, sorted.
QStringList relativeFiles(const ScanResult& result, const QString& base)
{
    // The extra 1 drops the slash after the base: with base /h, /h/a/b.txt becomes a/b.txt. The
    // base must therefore have no trailing slash, and the paths must lie below it, since neither
    // is checked.
    QStringList out;
    for (const ScannedFile& file : result.files)
        out.append(file.path().mid(base.size() + 1));
    out.sort();
    return out;
}

// Does for plain path lists what relativeFiles does for recorded files. The list is taken by
// value, so the scan result it came from keeps its full paths.
QStringList relative(QStringList paths, const QString& base)
{
    for (QString& path : paths)
        path = path.mid(base.size() + 1);
    paths.sort();
    return paths;
}

// Runs the callback and returns the kind of the ToolError it throws, so a test can compare it in
// one expression. If nothing is thrown the test is marked as failed, and the kind returned then
// only satisfies the return type. Exceptions of other types pass through.
ToolError::Kind failureOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const ToolError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no ToolError";
    return ToolError::Kind::invalidArguments;
}

} // namespace

TEST(FileScanner, DefaultProtectedPathsCoverSystemTreesAndTheTrash)
{
    TestFolder folder;
    // The user's Trash is the one SystemTrash fills, wherever $XDG_DATA_HOME points.
    qputenv("XDG_DATA_HOME", folder.mkdir(QStringLiteral("data")).toLocal8Bit());
    // Compared as a list, so the order counts as well as the content. The home is passed in as /h,
    // which shows that the entries for Library, Applications, .Trash and AppImages are built from
    // the argument, while the last entry follows the environment variable set above.
    const QStringList expected = {
        "/System", "/Library", "/Applications", "/usr", "/bin", "/sbin", "/private", "/dev", "/cores", "/opt",
        "/etc", "/var", "/tmp", "/h/Library", "/h/Applications", "/h/.Trash", "/proc", "/sys", "/run", "/boot",
        "/lib", "/lib32", "/lib64", "/libx32", "/snap", "/h/AppImages", folder.path() + "/data/Trash",
    };
    EXPECT_EQ(FileScanner::defaultProtectedPaths(QStringLiteral("/h")), expected);

    // A list given by the caller is handed back as it was written, double and trailing slashes
    // included. The home below is treated differently: its trailing /./ is cleaned away.
    const FileScanner given(folder.home(), QStringList{QStringLiteral("/x//y/")});
    EXPECT_EQ(given.protectedPaths(), QStringList{QStringLiteral("/x//y/")});
    const FileScanner defaults(folder.home() + QStringLiteral("/./"));
    EXPECT_EQ(defaults.home(), folder.home());
    EXPECT_EQ(defaults.protectedPaths(), FileScanner::defaultProtectedPaths(folder.home()));
}

TEST(FileScanner, ProtectionAndNestingCompareWholeComponents)
{
    // The trailing slash of /data/ must not stop it from covering /data itself. The cases also
    // show that a longer name such as /LibraryX is not inside /Library, that letter case matters,
    // and that a parent such as / is not protected by what lies below it.
    const FileScanner scanner(QStringLiteral("/"), QStringList{"/Library", "/home/u/Library", "/data/"});
    struct Case {
        const char* path;
        bool isProtected;
    };
    const Case cases[] = {
        {"/Library", true},         {"/Library/Caches", true}, {"/LibraryX", false},
        {"/home/u/Library/x", true}, {"/home/u/Lib", false},   {"/data", true},
        {"/library", false},         {"/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(scanner.isProtected(QString::fromUtf8(c.path)), c.isProtected);
    }

    // The outer root wins whichever comes first in the list.
    EXPECT_EQ(FileScanner::outermostRoots({"/Users/u", "/Users/u/Downloads"}), QStringList{"/Users/u"});
    EXPECT_EQ(FileScanner::outermostRoots({"/Users/u/Downloads", "/Users/u"}), QStringList{"/Users/u"});
    EXPECT_EQ(FileScanner::outermostRoots({"/Users/u/a", "/Users/u/ab"}), (QStringList{"/Users/u/a", "/Users/u/ab"}));
    // The root folder already ends in a slash, so a test that appended one and looked for // at
    // the start of /x would miss this nesting.
    EXPECT_EQ(FileScanner::outermostRoots({"/", "/x"}), QStringList{"/"});
}

TEST(FileScanner, NestedAndRepeatedRootsAreScannedOnceFromTheOutermost)
{
    TestFolder folder;
    const QString home = folder.home();
    folder.write("home/Downloads/a.pdf", "1234");
    folder.write("home/b.txt", "12");
    folder.mkdir("home/ab");
    folder.mkdir("home/a");
    const FileScanner scanner(home);

    // Four requests collapse into one: two lie inside home, and home with a trailing slash is the
    // same folder. Each file must then appear once and name home as its root, even the one in
    // Downloads.
    const ScanResult nested = scanner.scan({home + "/Downloads", home, home + "/", home + "/Downloads/"});
    EXPECT_EQ(nested.roots, QStringList{home});
    EXPECT_EQ(relativeFiles(nested, home), (QStringList{"Downloads/a.pdf", "b.txt"}));
    for (const ScannedFile& file : nested.files)
        EXPECT_EQ(file.root, home);

    // The name a is a textual prefix of ab but not its parent, so both stay. They are passed in as
    // ab, a and come back sorted.
    const ScanResult siblings = scanner.scan({home + "/ab", home + "/a"});
    EXPECT_EQ(siblings.roots, (QStringList{home + "/a", home + "/ab"}));

    // An empty request is an error, unlike one whose roots turn out to be protected, which gives
    // an empty result.
    EXPECT_EQ(failureOf([&] { scanner.scan({}); }), ToolError::Kind::noAuthorizedDirectories);
}

TEST(FileScanner, RecordsFilesWithTheirDetails)
{
    TestFolder folder;
    const QString root = folder.mkdir("home/Pictures");
    const QString photo = folder.write("home/Pictures/Trip/IMG_1.JPG", QByteArray(1234, 'p'));
    folder.write("home/Pictures/empty.txt");
    const ScanResult result = FileScanner(folder.home()).scan({root});

    ASSERT_EQ(result.files.size(), 2);
    // The order of the two files is not relied on, so the photo is looked up by name. The size
    // assertion above makes both indexes valid.
    const ScannedFile& image = result.files[result.files[0].name() == "IMG_1.JPG" ? 0 : 1];
    EXPECT_EQ(image.path(), photo);
    EXPECT_EQ(image.name(), QStringLiteral("IMG_1.JPG"));
    EXPECT_EQ(image.sizeBytes, 1234);
    EXPECT_EQ(image.category, FileCategory::images);
    EXPECT_EQ(image.root, root);
    EXPECT_EQ(image.parentPath(), root + "/Trip");
    EXPECT_FALSE(image.isPackage);
    const auto info = TreeWalker::stat(photo);
    ASSERT_TRUE(info.has_value());
    ASSERT_TRUE(image.modified().has_value());
    EXPECT_EQ(*image.modified(), toDateTime(info->modified));
    // Not every file system keeps a creation time, so the test only asks that the scan and a
    // direct stat agree on whether there is one.
    EXPECT_EQ(image.created().has_value(), info->created.has_value());
    // The photo's 1234 bytes plus nothing for the empty file.
    EXPECT_EQ(result.totalBytes(), 1234);
    EXPECT_EQ(result.unreadableCount, 0);
    EXPECT_FALSE(result.reachedFileLimit);
    EXPECT_GE(result.duration, 0.0);
}

TEST(FileScanner, NamesKeepTheirExactBytesAndClassifyByTheirExtension)
{
    TestFolder folder;
    const QString root = folder.mkdir("home/Снимки");
    const QByteArray rootBytes = NativeName::encode(root);
    struct Case {
        QByteArray folder; // below the root, empty for the root itself
        QByteArray name;
        FileCategory category;
    };
    // Two rows use bytes that are not valid UTF-8 in the folder, the name or both, which Linux
    // allows. Going through an ordinary text conversion would replace them and lose the real name.
    // A folder must be listed before its subfolders, as mkdir makes one level at a time.
    const Case cases[] = {
        {"", "plain.pdf", FileCategory::documents},
        {"Лято 2024", "снимка.JPG", FileCategory::images},
        {"Лято 2024", "бележки.ДОК", FileCategory::other},
        {"Лято 2024/дълбоко", "слайдове.\xe2\x84\xaa" "ey", FileCategory::presentations}, // Kelvin sign, lower-cased "k"
        {"bad\xff name", "odd\xfe.Mp3", FileCategory::audio},
        {"bad\xff name", "tail.jp\xe9g", FileCategory::other},
        {"", "long.abcdefghijklmnopqrst", FileCategory::other},
    };
    for (const Case& c : cases) {
        const QByteArray parent = c.folder.isEmpty() ? rootBytes : rootBytes + '/' + c.folder;
        // Several rows share a folder and the root is there already, so EEXIST counts as success;
        // any other error ends the test.
        ASSERT_TRUE(::mkdir(parent.constData(), 0755) == 0 || errno == EEXIST); // parents come first in the table
        // The raw bytes go straight to the system call, so no string conversion can alter the name
        // on disk. O_EXCL makes a repeated row fail instead of silently opening the same file.
        const int fd = ::open((parent + '/' + c.name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const ScanResult result = FileScanner(folder.home()).scan({root});
    ASSERT_EQ(result.files.size(), qsizetype(std::size(cases)));
    for (const Case& c : cases) {
        const QByteArray parent = c.folder.isEmpty() ? rootBytes : rootBytes + '/' + c.folder;
        const QByteArray bytes = parent + '/' + c.name;
        SCOPED_TRACE(bytes.toStdString());
        // Matched on the encoded bytes, not on the decoded text, so that two different byte names
        // could not be taken for each other.
        const auto found = std::find_if(result.files.begin(), result.files.end(),
                                        [&](const ScannedFile& file) { return NativeName::encode(file.path()) == bytes; });
        ASSERT_NE(found, result.files.end());
        EXPECT_EQ(found->path(), NativeName::decode(bytes));
        EXPECT_EQ(NativeName::encode(found->name()), QByteArray(c.name));
        EXPECT_EQ(found->parentPath(), NativeName::decode(parent));
        EXPECT_EQ(NativeName::encode(found->parentPath()), parent);
        EXPECT_EQ(found->root, root);
        EXPECT_EQ(found->category, c.category);
        // The scanner's category must agree with what classify gives for the decoded name alone,
        // so the two cannot drift apart.
        EXPECT_EQ(found->category, FileCategories::classify(found->name()));
    }
    // The files of one folder hold one copy of its text between them.
    for (const ScannedFile& a : result.files) {
        for (const ScannedFile& b : result.files) {
            if (a.parentPath() == b.parentPath()) {
                // Compares addresses, not text. Copies of a QString share one buffer until one is
                // changed, so equal pointers show that the parent's text was not built anew for
                // each file. The pair of a file with itself is included, which also requires
                // parentPath to return shared text on repeated calls.
                EXPECT_EQ(a.parentPath().constData(), b.parentPath().constData());
            }
        }
    }
}

TEST(FileScanner, ProtectedRootsAndFoldersAreListedAndNotWalked)
{
    TestFolder folder;
    const QString home = folder.home();
    folder.write("home/Library/Caches/cache.db");
    folder.write("home/Applications/Tool/readme.txt");
    folder.write("home/.local/share/Trash/files/old.txt");
    folder.write("home/Documents/keep.txt");
    const FileScanner scanner(home);

    // Asking for protected places directly is not an error: nothing is walked, and the roots are
    // reported as skipped.
    const ScanResult protectedRoots = scanner.scan({home + "/Library/Caches", "/proc", "/sys/kernel"});
    EXPECT_EQ(protectedRoots.files.size(), 0);
    EXPECT_EQ(protectedRoots.protectedSkipped, (QStringList{home + "/Library/Caches", "/proc", "/sys/kernel"}));

    // The Trash is missing from the skipped list here because it lies below the hidden .local,
    // which this scan does not enter. With hidden items included, the walk gets as far as the
    // Trash and stops there.
    const ScanResult homeScan = scanner.scan({home});
    EXPECT_EQ(relativeFiles(homeScan, home), QStringList{"Documents/keep.txt"});
    EXPECT_EQ(relative(homeScan.protectedSkipped, home), (QStringList{"Applications", "Library"}));

    FileScanner::Options withHidden;
    withHidden.includeHidden = true;
    const ScanResult hiddenScan = scanner.scan({home}, withHidden);
    EXPECT_EQ(relativeFiles(hiddenScan, home), QStringList{"Documents/keep.txt"});
    EXPECT_EQ(relative(hiddenScan.protectedSkipped, home),
              (QStringList{".local/share/Trash", "Applications", "Library"}));
}

TEST(FileScanner, ProjectsAndDependencyFoldersArePrunedWhole)
{
    TestFolder folder;
    const QString root = folder.mkdir("home/Work");
    folder.write("home/Work/Makefile"); // the root itself is never a project
    folder.write("home/Work/site/package.json");
    folder.write("home/Work/site/index.html");
    folder.write("home/Work/ios/Demo.xcodeproj/project.pbxproj");
    folder.write("home/Work/ios/main.swift");
    folder.write("home/Work/tool/.git/HEAD");
    folder.write("home/Work/tool/run.py");
    folder.write("home/Work/loose/node_modules/lib/index.js");
    folder.write("home/Work/loose/Pods/x.h");
    folder.write("home/Work/loose/.venv/bin/python");
    folder.write("home/Work/loose/notes.md");
    folder.write("home/Work/fake/ok.txt");
    // A link to nothing that is merely named package.json does not make fake a project, so its
    // ok.txt is still recorded.
    test::makeLink(folder.file("nowhere"), folder.file("home/Work/fake/package.json"));
    const FileScanner scanner(folder.home());

    const ScanResult result = scanner.scan({root});
    // Three kinds of marker are covered: package.json, an .xcodeproj folder and .git, the last
    // found although hidden items are off. The folders node_modules, Pods and .venv are dropped
    // without making loose a project, so notes.md survives and loose is not listed.
    EXPECT_EQ(relativeFiles(result, root), (QStringList{"Makefile", "fake/ok.txt", "loose/notes.md"}));
    EXPECT_EQ(relative(result.projectFolders, root), (QStringList{"ios", "site", "tool"}));
    EXPECT_TRUE(result.protectedSkipped.isEmpty());

    // Including hidden items must not open up .venv or the tool project with its .git folder, so
    // the files are the same as before.
    FileScanner::Options withHidden;
    withHidden.includeHidden = true;
    const ScanResult hidden = scanner.scan({root}, withHidden);
    EXPECT_EQ(relativeFiles(hidden, root), (QStringList{"Makefile", "fake/ok.txt", "loose/notes.md"}));

    EXPECT_TRUE(FileScanner::isProjectFolder(root + "/site"));
    EXPECT_TRUE(FileScanner::isProjectFolder(root + "/ios"));
    // The predicate says yes for the root because of its Makefile. It is the scan that exempts its
    // own root from pruning; without that, choosing a project folder would give nothing.
    EXPECT_TRUE(FileScanner::isProjectFolder(root));
    EXPECT_FALSE(FileScanner::isProjectFolder(root + "/fake"));
    EXPECT_FALSE(FileScanner::isProjectFolder(root + "/missing"));
}

TEST(FileScanner, HiddenItemsAreLeftOutUnlessIncluded)
{
    TestFolder folder;
    const QString root = folder.mkdir("home/Desktop");
    folder.write("home/Desktop/.DS_Store");
    folder.write("home/Desktop/.secret/inside.txt");
    folder.write("home/Desktop/visible.txt");
    const FileScanner scanner(folder.home());
    // inside.txt has an ordinary name but is left out with its folder, because a hidden folder is
    // not entered.
    EXPECT_EQ(relativeFiles(scanner.scan({root}), root), QStringList{"visible.txt"});
    FileScanner::Options withHidden;
    withHidden.includeHidden = true;
    EXPECT_EQ(relativeFiles(scanner.scan({root}, withHidden), root),
              (QStringList{".DS_Store", ".secret/inside.txt", "visible.txt"}));
}

TEST(FileScanner, SymbolicLinksAreNeverFollowed)
{
    TestFolder folder;
    const QString root = folder.mkdir("home/Stuff");
    folder.write("outside/secret.txt", "s");
    folder.write("home/Stuff/real/inner.txt", "i");
    test::makeLink(folder.file("outside/secret.txt"), root + "/toFile");
    test::makeLink(folder.file("outside"), root + "/toOutside");
    // This link points back inside the root, so following it would record inner.txt a second time
    // under toInside.
    test::makeLink(root + "/real", root + "/toInside");
    test::makeLink(root + "/gone", root + "/dangling");
    const ScanResult result = FileScanner(folder.home()).scan({root});
    EXPECT_EQ(relativeFiles(result, root), QStringList{"real/inner.txt"});
    // A link is left out without being taken for a read failure, even the one that leads nowhere.
    EXPECT_EQ(result.unreadableCount, 0);
}

TEST(FileScanner, PackagesAreOneItemAndThePredicateIsInjectable)
{
    TestFolder folder;
    const QString root = folder.mkdir("home/Apps");
    folder.write("home/Apps/Editor.app/Contents/MacOS/editor", QByteArray(500, 'e'));
    folder.write("home/Apps/Album.Photoslibrary/db.sqlite", "d");
    folder.write("home/Apps/plain.app.txt", "t");

    const ScanResult result = FileScanner(folder.home()).scan({root});
    EXPECT_EQ(relativeFiles(result, root), (QStringList{"Album.Photoslibrary", "Editor.app", "plain.app.txt"}));
    for (const ScannedFile& file : result.files) {
        SCOPED_TRACE(file.name().toStdString());
        const bool package = file.name() != "plain.app.txt";
        EXPECT_EQ(file.isPackage, package);
        if (package) {
            // The editor inside Editor.app holds 500 bytes, yet the package is given size 0, as
            // its content is not measured during the scan. Code that needs a package's real size
            // has to get it elsewhere.
            EXPECT_EQ(file.sizeBytes, 0);
            EXPECT_EQ(file.category, FileCategory::other);
        }
    }

    // With a predicate that never says yes, the same two folders are walked like any others and
    // their inner files appear.
    const FileScanner noPackages(folder.home(), std::nullopt, [](const QString&) { return false; });
    EXPECT_EQ(relativeFiles(noPackages.scan({root}), root),
              (QStringList{"Album.Photoslibrary/db.sqlite", "Editor.app/Contents/MacOS/editor", "plain.app.txt"}));
}

TEST(FileScanner, FileLimitStopsTheScanAndTheLastReportIsComplete)
{
    TestFolder folder;
    const QString root = folder.mkdir("home/Many");
    for (int i = 0; i < 5; ++i)
        folder.write(QStringLiteral("home/Many/f%1.txt").arg(i), "x");
    // An empty second root adds one work unit to the five files of Many, which gives the total of
    // 6 expected below.
    folder.mkdir("home/Other");
    const FileScanner scanner(folder.home());

    struct Case {
        const char* name;
        qint64 maxFiles;
        qsizetype expected;
        bool reached;
    };
    // The limit takes effect once a file has been recorded, which is why 0 still yields one file.
    // Exactly five also counts as reached, although nothing was left out: the flag means the count
    // hit the limit, not that files are missing.
    const Case cases[] = {
        {"three of five", 3, 3, true},
        {"zero still records one", 0, 1, true},
        {"exactly five", 5, 5, true},
        {"room to spare", 6, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileScanner::Options options;
        options.maxFiles = c.maxFiles;
        std::vector<ScanProgress> reports;
        const ScanResult result = scanner.scan({root, folder.home() + "/Other"}, options, nullptr,
                                               [&](const ScanProgress& progress) { reports.push_back(progress); });
        EXPECT_EQ(result.files.size(), c.expected);
        EXPECT_EQ(result.reachedFileLimit, c.reached);
        ASSERT_FALSE(reports.empty());
        // The third value is the byte total; it equals the file count because each file holds one
        // byte. The units read 6 of 6 even when the scan stopped after three files, so a progress
        // bar still ends full, and the current path is empty.
        EXPECT_EQ(reports.back(), (ScanProgress{c.expected, QString(), c.expected, 6, 6}));
    }
}

TEST(FileScanner, WorkUnitsAreTheVisibleTopLevelEntries)
{
    TestFolder folder;
    const QString a = folder.mkdir("home/A");
    const QString empty = folder.mkdir("home/Empty");
    folder.write("home/A/one.txt");
    folder.write("home/A/two/x.txt");
    folder.write("home/A/.hidden");
    folder.write("home/Empty/.only-hidden");
    const FileScanner scanner(folder.home());

    std::vector<ScanProgress> reports;
    const auto collect = [&](const ScanProgress& progress) { reports.push_back(progress); };
    scanner.scan({a, empty, folder.home() + "/Missing"}, {}, nullptr, collect);
    // The first and last reports are checked separately, so there must be at least two.
    ASSERT_GE(reports.size(), 2u);
    // The first event always reports; the units are 2 + 1 + 1 (a root
    // without visible entries and one that cannot be listed count one each).
    EXPECT_EQ(reports.front().totalUnits, 4);
    EXPECT_EQ(reports.front().completedUnits, 0);
    EXPECT_EQ(reports.back(), (ScanProgress{2, QString(), 0, 4, 4}));

    // The total is 4 again but from another sum: A now has three entries with .hidden, Empty has
    // one, and Missing is no longer asked for. Ignoring the option would give 2 + 1 = 3.
    reports.clear();
    FileScanner::Options withHidden;
    withHidden.includeHidden = true;
    scanner.scan({a, empty}, withHidden, nullptr, collect);
    EXPECT_EQ(reports.back().totalUnits, 4);
}

TEST(FileScanner, UnreadableFoldersAreCountedAndSampled)
{
    TestFolder folder;
    const QString root = folder.mkdir("home/Shared");
    for (int i = 0; i < 30; ++i) {
        // The number is padded to two digits, so the folders run from closed00 to closed29.
        const QString closed = folder.mkdir(QStringLiteral("home/Shared/closed%1").arg(i, 2, 10, QLatin1Char('0')));
        folder.write(QStringLiteral("home/Shared/closed%1/inner.txt").arg(i, 2, 10, QLatin1Char('0')));
        ::chmod(QFile::encodeName(closed).constData(), 0700);
    }
    folder.write("home/Shared/open.txt");
    const QString closedRoot = folder.mkdir("home/Vault"); // sorts after Shared
    ::chmod(QFile::encodeName(closedRoot).constData(), 0700);
    velmora::test::openForOthers(root);
    velmora::test::openForOthers(root + "/open.txt");
    const QString home = folder.home();

    // Root passes permission checks, so the scan must run without those rights for mode 0700 to
    // keep it out. The callback reports by number: 0 when the checks hold, otherwise the number of
    // the first that failed.
    const int status = velmora::test::runAsUnprivileged([&] {
        const ScanResult result = FileScanner(home).scan({root, closedRoot});
        // Thirty closed folders inside Shared plus Vault itself, which is a root and still
        // counted.
        if (result.unreadableCount != 31)
            return 1;
        // Only 20 of Shared's 30 folders are sampled, yet Vault follows them as the 21st, so one
        // bad root cannot crowd out the next. The size is tested first because last() needs a list
        // that is not empty, and the loop below relies on it too.
        if (result.unreadableSamples.size() != 21 || result.unreadableSamples.last() != closedRoot)
            return 2;
        for (qsizetype i = 0; i < 20; ++i) {
            if (!result.unreadableSamples[i].startsWith(root + "/closed"))
                return 3;
        }
        if (result.files.size() != 1 || result.files[0].name() != "open.txt")
            return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST(FileScanner, CancellingWhilePausedEndsTheScan)
{
    TestFolder folder;
    const QString root = folder.mkdir("home/Docs");
    folder.write("home/Docs/a.txt");
    const FileScanner scanner(folder.home());
    PauseGate gate;
    // Paused before the scan starts and never resumed, so only the stop request can end the wait.
    gate.pause();
    std::stop_source source;
    std::atomic<bool> finished = false;
    // Declared after the scanner, gate and stop source that the task uses by reference. The
    // future's destructor waits for the task, so if an assertion leaves the test early, those
    // objects still exist until the task is done.
    auto scan = std::async(std::launch::async, [&] {
        const auto kind = failureOf([&] { scanner.scan({root}, {}, &gate, {}, source.get_token()); });
        finished = true;
        return kind;
    });
    // Running into this timeout is the expected result: it shows that the scan is held by the
    // gate.
    EXPECT_EQ(scan.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_FALSE(finished);
    source.request_stop();
    ASSERT_EQ(scan.wait_for(std::chrono::seconds(5)), std::future_status::ready); // liveness bound only
    EXPECT_EQ(scan.get(), ToolError::Kind::cancelled);

    // A token that is stopped before the call must also end in cancelled, here with no gate
    // involved.
    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_EQ(failureOf([&] { scanner.scan({root}, {}, nullptr, {}, cancelled.get_token()); }),
              ToolError::Kind::cancelled);
}

namespace {

// A small tmpfs mounted at `path` for the test's lifetime (root only).
class MountedDisk {
public:
    // A failed mount does not throw; the errno is kept, and the caller must check error() before
    // using the disk. The size option limits the tmpfs to one megabyte.
    explicit MountedDisk(const QString& path)
        : m_path(QFile::encodeName(path))
    {
        if (::mount("tmpfs", m_path.constData(), "tmpfs", 0, "size=1m") != 0)
            m_error = errno;
    }
    // Unmounts only what this object mounted. MNT_DETACH takes the disk out of the tree even if
    // something on it is still in use, where a plain unmount would fail as busy.
    ~MountedDisk()
    {
        if (m_error == 0)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    // A copy would unmount the same path a second time.
    MountedDisk(const MountedDisk&) = delete;
    MountedDisk& operator=(const MountedDisk&) = delete;

    int error() const { return m_error; }

private:
    QByteArray m_path;
    // Zero means the mount succeeded; otherwise it holds the errno of the failure.
    int m_error = 0;
};

} // namespace

// A second disk mounted inside an authorised folder: the scan stays on its
// root's mount and says what it left out, as the authoriser refuses those
// files through the outer folder; authorised itself, the disk is a root of
// its own for both.
TEST(FileScanner, ADiskMountedInsideARootIsReachedOnlyThroughARootOnIt)
{
    if (!test::isRoot())
        GTEST_SKIP() << "mounting a disk inside the test's home needs root";
    TestFolder folder;
    const QString home = folder.home();
    folder.write("home/Documents/a.txt", "a");
    const QString data = folder.mkdir("home/Data");
    // Declared after the TestFolder so that it is destroyed first and the disk is gone before the
    // folder is torn down. The files below are written after the mount and so land on the disk,
    // not in the directory it covers.
    const MountedDisk disk(data);
    if (disk.error() != 0)
        GTEST_SKIP() << "this system refuses the mount: " << std::strerror(disk.error());
    folder.write("home/Data/photo.jpg", "p");
    folder.write("home/Data/sub/b.txt", "b");
    const FileScanner scanner(home);

    const ScanResult outer = scanner.scan({home});
    EXPECT_EQ(outer.roots, QStringList{home});
    EXPECT_EQ(relativeFiles(outer, home), QStringList{"Documents/a.txt"});
    EXPECT_EQ(outer.otherMountsSkipped, QStringList{data});
    // The authoriser must refuse what the scan left out; if the two disagreed, files could be
    // listed that cannot be acted on, or the other way round.
    EXPECT_FALSE(DirectoryAuthorizer({home}).isAuthorized(data + "/photo.jpg"));

    // Data lies inside home, and an ordinary nested folder would be dropped as a root. Being on
    // another mount keeps it, and its files then name it as their root instead of home.
    const ScanResult both = scanner.scan({home, data});
    EXPECT_EQ(both.roots, (QStringList{home, data}));
    EXPECT_EQ(relativeFiles(both, home), (QStringList{"Data/photo.jpg", "Data/sub/b.txt", "Documents/a.txt"}));
    EXPECT_TRUE(both.otherMountsSkipped.isEmpty());
    const DirectoryAuthorizer authorizer({home, data});
    for (const ScannedFile& file : both.files) {
        SCOPED_TRACE(file.path().toStdString());
        EXPECT_EQ(file.root, file.path().startsWith(data) ? data : home);
        EXPECT_TRUE(authorizer.isAuthorized(file.path(), DirectoryAuthorizer::PathOrigin::program));
    }

    // A folder on the disk, authorised alone: that part is scanned, the rest is not named.
    const ScanResult part = scanner.scan({home, data + "/sub"});
    EXPECT_EQ(part.roots, (QStringList{home, data + "/sub"}));
    EXPECT_EQ(relativeFiles(part, home), (QStringList{"Data/sub/b.txt", "Documents/a.txt"}));
    EXPECT_TRUE(part.otherMountsSkipped.isEmpty());
    // Two roots on one disk are still one.
    EXPECT_EQ(scanner.scan({data, data + "/sub"}).roots, QStringList{data});
}

TEST(FileScanner, VolumeFoldersInsideAProtectedPathStayOpen)
{
    // The rule runs in layers: /run is protected, /run/media inside it is opened again. Whole
    // components decide, so /run/mediax stays closed, and /var/run/media is judged by its own
    // text, which puts it under /var.
    const FileScanner scanner(QStringLiteral("/home/ann"));
    EXPECT_EQ(scanner.openedPaths(), QStringList{"/run/media"});
    struct Case {
        const char* path;
        bool isProtected;
    };
    const Case cases[] = {
        {"/run/media/ann/USB/a.txt", false}, {"/run/media", false},  {"/run", true},
        {"/run/user/1000/bus", true},        {"/run/mediax", true},  {"/media/ann/USB", false},
        {"/mnt/disk/a.txt", false},          {"/var/run/media", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(scanner.isProtected(QString::fromUtf8(c.path)), c.isProtected);
    }
    // A volume folder that holds a protected path stays protected whole.
    const FileScanner guarded(QStringLiteral("/home/ann"), QStringList{"/run", "/run/media/ann/Backup"});
    EXPECT_TRUE(guarded.openedPaths().isEmpty());
    EXPECT_TRUE(guarded.isProtected(QStringLiteral("/run/media/ann/USB")));
}

// Fedora's image-based editions keep homes in /var/home: the home is walked
// and acted on although /var is a system tree, its own protected folders
// stay protected, and the rest of /var stays closed.
TEST(FileScanner, AHomeInsideASystemTreeIsTheUsersOwn)
{
    TestFolder folder; // the Trash and settings stay in the test's folder
    const SystemHome home;
    if (!home.made())
        GTEST_SKIP() << "making a home in /var/home needs root";
    home.write(QStringLiteral("Documents/report.pdf"));
    home.write(QStringLiteral("Library/Caches/cache.db"));
    home.write(QStringLiteral("Applications/Tool/readme.txt"));
    const FileScanner scanner(home.path());
    // Three layers meet here: /var is protected, the home inside it is opened, and Library,
    // Applications and AppImages inside the home are protected again. The innermost matching layer
    // decides.
    EXPECT_EQ(scanner.openedPaths(), (QStringList{QStringLiteral("/run/media"), home.path()}));

    const ScanResult scan = scanner.scan({home.path()});
    EXPECT_EQ(relativeFiles(scan, home.path()), QStringList{"Documents/report.pdf"});
    EXPECT_EQ(relative(scan.protectedSkipped, home.path()), (QStringList{"Applications", "Library"}));

    // The last row appends an x to the home's own name, which makes it a sibling and not a
    // subfolder, so it stays closed with the rest of /var. AppImages is judged by path alone, as
    // this test never creates it.
    const struct {
        QString path;
        bool isProtected;
    } cases[] = {
        {home.path(), false},
        {home.path() + QStringLiteral("/Documents/report.pdf"), false},
        {home.path() + QStringLiteral("/Library"), true},
        {home.path() + QStringLiteral("/Library/Caches/cache.db"), true},
        {home.path() + QStringLiteral("/AppImages/x.AppImage"), true},
        {QStringLiteral("/var/home"), true},
        {QStringLiteral("/var/home/someone-else/a.txt"), true},
        {QStringLiteral("/var/lib/x"), true},
        {home.path() + QStringLiteral("x/a.txt"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(scanner.isProtected(c.path), c.isProtected);
    }
    // A home outside every protected path opens nothing more.
    EXPECT_EQ(FileScanner(folder.home()).openedPaths(), QStringList{QStringLiteral("/run/media")});
}
