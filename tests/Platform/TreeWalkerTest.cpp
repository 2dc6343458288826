/*
 * Runs TreeWalker on real folders built inside a TestFolder and compares what it reports with what
 * was put on disk. A visitor callback receives the entries and steers the walk through its return
 * value, while the returned outcome tells whether the root opened and whether the walk was cut
 * short. walkAll turns a walk into a map keyed by path relative to the root, so tests built on it
 * do not depend on the order in which a folder yields its entries. Callbacks copy the names and
 * paths they keep into std::string, because the walker hands them out as views.
 */
#include "Platform/TreeWalker.h"

#include "Support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using velmora::test::TestFolder;

namespace {

// Holds plain values only, so a record stays usable after the callback that produced it has
// returned.
struct Seen {
    EntryType type;
    int depth;
    qint64 size;
};

// Relative path (from `root`) of every visited entry.
std::map<std::string, Seen> walkAll(const TreeWalker& walker, const QString& root,
                                    const std::function<WalkAction(const TreeEntry&)>& decide = {})
{
    std::map<std::string, Seen> seen;
    // The slash belongs to the prefix, so cutting it off leaves "sub/deeper" rather than
    // "/sub/deeper". This needs a root passed without a trailing slash.
    const std::string prefix = root.toStdString() + "/";
    walker.walk(root, [&](const TreeEntry& entry) {
        // EXPECT is used because a fatal ASSERT returns without a value, which cannot compile in a
        // lambda that returns a WalkAction.
        EXPECT_EQ(entry.path.substr(0, prefix.size()), prefix);
        // The name must be the tail of the path: for "sub/deeper" the last six characters are
        // compared with "deeper".
        EXPECT_EQ(entry.path.substr(entry.path.size() - entry.name.size()), entry.name);
        // A path visited twice would overwrite its first record, so the size of the map counts
        // distinct paths and not visits.
        seen[std::string(entry.path.substr(prefix.size()))] = {entry.type, entry.depth, entry.size};
        // An empty std::function converts to false, so a caller that passes no decision gets a
        // complete walk.
        return decide ? decide(entry) : WalkAction::proceed;
    });
    return seen;
}

} // namespace

// The three links point at a folder, a file and nothing at all. Each has to appear as a symlink at
// depth 1, and the contents of outside must not show up below toFolder.
TEST(TreeWalker, VisitsEveryEntryDepthFirstWithoutFollowingLinks)
{
    TestFolder folder;
    const QString root = folder.mkdir("root");
    folder.write("root/a.txt", "12345");
    folder.write("root/sub/deeper/b.bin", QByteArray(3000, 'x'));
    folder.write("root/.hidden/c.txt", "c");
    folder.write("outside/secret.txt", "s");
    test::makeLink(folder.file("outside"), root + "/toFolder");
    test::makeLink(folder.file("outside/secret.txt"), root + "/toFile");
    test::makeLink(root + "/missing", root + "/dangling");

    const auto seen = walkAll(TreeWalker(), root);
    // Depth counts the path components below the root: a.txt is at 1, sub/deeper/b.bin at 3. The
    // root itself is not among the visited entries.
    const std::map<std::string, std::pair<EntryType, int>> expected = {
        {"a.txt", {EntryType::regular, 1}},
        {"sub", {EntryType::directory, 1}},
        {"sub/deeper", {EntryType::directory, 2}},
        {"sub/deeper/b.bin", {EntryType::regular, 3}},
        {".hidden", {EntryType::directory, 1}},
        {".hidden/c.txt", {EntryType::regular, 2}},
        {"toFolder", {EntryType::symlink, 1}},
        {"toFile", {EntryType::symlink, 1}},
        {"dangling", {EntryType::symlink, 1}},
    };
    // Equal sizes together with the lookup of every expected path below prove that nothing extra
    // was visited, for example toFolder/secret.txt.
    ASSERT_EQ(seen.size(), expected.size());
    for (const auto& [path, want] : expected) {
        SCOPED_TRACE(path);
        // Has to be fatal, since at() throws for a path that is not in the map.
        ASSERT_TRUE(seen.count(path));
        EXPECT_EQ(seen.at(path).type, want.first);
        EXPECT_EQ(seen.at(path).depth, want.second);
    }
    EXPECT_EQ(seen.at("a.txt").size, 5);
    EXPECT_EQ(seen.at("sub/deeper/b.bin").size, 3000);
}

// The tree is a single chain without siblings, so the order of visits is fully determined and can
// be compared without sorting.
TEST(TreeWalker, FoldersComeBeforeTheirContents)
{
    TestFolder folder;
    const QString root = folder.mkdir("root");
    folder.write("root/x/y/z.txt");
    std::vector<std::string> order;
    TreeWalker().walk(root, [&](const TreeEntry& entry) {
        order.emplace_back(entry.name);
        return WalkAction::proceed;
    });
    EXPECT_EQ(order, (std::vector<std::string>{"x", "y", "z.txt"}));
}

TEST(TreeWalker, SkipsChildrenHiddenEntriesAndStops)
{
    TestFolder folder;
    const QString root = folder.mkdir("root");
    folder.write("root/keep/file.txt");
    folder.write("root/prune/inner.txt");
    folder.write("root/.hidden/inner.txt");
    folder.write("root/.dotfile");

    // skipChildren is returned for the folder entry itself, so prune is still visited and only
    // inner.txt below it is left out. skipHidden drops both the dot file and the dot folder with
    // its contents.
    const auto pruned = walkAll(TreeWalker().skipHidden(true), root, [](const TreeEntry& entry) {
        return entry.name == "prune" ? WalkAction::skipChildren : WalkAction::proceed;
    });
    std::vector<std::string> names;
    for (const auto& [path, info] : pruned)
        names.push_back(path);
    // No sorting is needed because std::map already iterates its keys in order.
    EXPECT_EQ(names, (std::vector<std::string>{"keep", "keep/file.txt", "prune"}));

    // The visitor stops on its first call, so the counter must stay at 1 although the tree holds
    // more. A stopped walk still reports that its root was opened.
    int visited = 0;
    const TreeWalker::Outcome outcome = TreeWalker().walk(root, [&](const TreeEntry&) {
        ++visited;
        return WalkAction::stop;
    });
    EXPECT_EQ(visited, 1);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_TRUE(outcome.rootOpened);

    std::stop_source source;
    // The stop is requested before the walk begins, so the token is already set on entry: not one
    // visit may happen, and the outcome reads the same as after a visitor's stop.
    source.request_stop();
    visited = 0;
    const TreeWalker::Outcome cancelled = TreeWalker().walk(
        root,
        [&](const TreeEntry&) {
            ++visited;
            return WalkAction::proceed;
        },
        source.get_token());
    EXPECT_EQ(visited, 0);
    EXPECT_TRUE(cancelled.stopped);
}

// The listing callback sees hidden names even with skipHidden on, which lets a caller recognise a
// folder by a marker such as .git and prune it before its entries are visited.
TEST(TreeWalker, ListingShowsAllNamesAndCanPruneAFolder)
{
    TestFolder folder;
    const QString root = folder.mkdir("root");
    folder.write("root/project/.git/HEAD");
    folder.write("root/project/main.c");
    folder.write("root/plain/notes.txt");

    std::map<std::string, std::vector<std::string>> listings;
    TreeWalker walker;
    walker.skipHidden(true).onListing([&](const TreeEntry& dir, const std::vector<std::string_view>& names) {
        // The views are copied before sorting because the order of names in a folder is
        // unspecified and the strings have to outlive the callback.
        std::vector<std::string> sorted(names.begin(), names.end());
        std::sort(sorted.begin(), sorted.end());
        // Keyed by bare name, which works only because no two folders of this tree share one. The
        // root's own listing arrives under "root".
        listings[std::string(dir.name)] = sorted;
        EXPECT_EQ(dir.type, EntryType::directory);
        return dir.name == "project" ? WalkAction::skipChildren : WalkAction::proceed;
    });
    const auto seen = walkAll(walker, root);
    EXPECT_EQ(listings["root"], (std::vector<std::string>{"plain", "project"}));
    EXPECT_EQ(listings["project"], (std::vector<std::string>{".git", "main.c"}));
    // count is used instead of operator[], which would insert an empty listing for the missing
    // key.
    EXPECT_EQ(listings.count(".git"), 0u);
    EXPECT_EQ(seen.count("project/main.c"), 0u);
    EXPECT_EQ(seen.count("plain/notes.txt"), 1u);
}

TEST(TreeWalker, ListGivesOneFoldersNamesOnly)
{
    TestFolder folder;
    const QString root = folder.mkdir("root");
    // A hidden file this time: list takes no filter, so the name is expected in the result, while
    // inner.txt one level down is not.
    folder.write("root/.hidden");
    folder.write("root/sub/inner.txt");
    folder.write("root/a.txt");

    std::vector<std::string> names;
    int listings = 0;
    const TreeWalker::Outcome outcome = TreeWalker::list(root, [&](const std::vector<std::string_view>& listed) {
        ++listings;
        names.assign(listed.begin(), listed.end());
    });
    std::sort(names.begin(), names.end());
    EXPECT_TRUE(outcome.rootOpened);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a.txt", "sub"}));

    // The callback raises the same counter as before, so a count still at 1 shows that it is not
    // called when the root cannot be opened.
    const TreeWalker::Outcome missing =
        TreeWalker::list(folder.file("nothing"), [&](const std::vector<std::string_view>&) { ++listings; });
    EXPECT_FALSE(missing.rootOpened);
    EXPECT_EQ(missing.rootError, ENOENT);
    EXPECT_EQ(listings, 1);
}

TEST(TreeWalker, RootOfSlashJoinsWithoutDoubleSlashAndTrailingSlashIsDropped)
{
    TestFolder folder;
    folder.write("root/a.txt");
    std::vector<std::string> paths;
    // All three trailing slashes must go, so that the entry path equals the plain joined path.
    TreeWalker().walk(folder.file("root") + "///", [&](const TreeEntry& entry) {
        paths.emplace_back(entry.path);
        return WalkAction::proceed;
    });
    EXPECT_EQ(paths, (std::vector<std::string>{folder.file("root/a.txt").toStdString()}));

    bool sawDouble = false;
    int count = 0;
    // Walks the machine's real root, so the work is bounded: visits 1 to 19 skip their children
    // and the 20th stops the walk. Only top-level entries are therefore seen.
    TreeWalker().walk(QStringLiteral("/"), [&](const TreeEntry& entry) {
        sawDouble = sawDouble || entry.path.find("//") != std::string_view::npos;
        return ++count < 20 ? WalkAction::skipChildren : WalkAction::stop;
    });
    EXPECT_GT(count, 0);
    EXPECT_FALSE(sawDouble);
}

TEST(TreeWalker, RootThatIsNoFolderIsReportedInTheOutcome)
{
    TestFolder folder;
    const QString file = folder.write("file.txt");
    // mkdir returns the path of the new folder, which becomes the target. The link leads to a
    // valid folder, yet as a root it must be refused with ENOTDIR instead of being followed.
    test::makeLink(folder.mkdir("real"), folder.file("link"));
    struct Case {
        const char* name;
        QString root;
        int error;
    };
    const Case cases[] = {
        {"missing", folder.file("nothing"), ENOENT},
        {"a file", file, ENOTDIR},
        {"a link to a folder", folder.file("link"), ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int errors = 0;
        TreeWalker walker;
        walker.onError([&](std::string_view, int, WalkFailure) { ++errors; });
        const TreeWalker::Outcome outcome = walker.walk(c.root, [](const TreeEntry&) { return WalkAction::proceed; });
        EXPECT_FALSE(outcome.rootOpened);
        EXPECT_EQ(outcome.rootError, c.error);
        // A root that fails is reported through the outcome alone; onError is for failures met
        // during a walk.
        EXPECT_EQ(errors, 0);
    }
}

TEST(TreeWalker, UnreadableFolderIsReportedAndTheWalkGoesOn)
{
    TestFolder folder;
    const QString root = folder.mkdir("root");
    folder.write("root/closed/inner.txt");
    folder.write("root/open/visible.txt");
    ::chmod(QFile::encodeName(folder.file("root/closed")).constData(), 0700);
    // With mode 0700 closed gives other users no access at all, while root and visible.txt are
    // opened up so that the walk can still reach them.
    velmora::test::openForOthers(root);
    velmora::test::openForOthers(folder.file("root/open/visible.txt"));
    const std::string closed = folder.file("root/closed").toStdString();

    // Permission bits do not hold back a superuser, so EACCES can only be provoked by a process
    // without privileges. The verdict comes back as a number, which is why the checks inside are
    // folded into one value.
    const int status = velmora::test::runAsUnprivileged([&] {
        int failures = 0;
        bool right = true;
        int visible = 0;
        TreeWalker walker;
        walker.onError([&](std::string_view path, int error, WalkFailure failure) {
            ++failures;
            // Once a report differs in path, error or kind, right stays false whatever follows.
            right = right && path == closed && error == EACCES && failure == WalkFailure::openFolder;
        });
        walker.walk(root, [&](const TreeEntry& entry) {
            // The comparison adds 0 or 1, so the total also reveals a file visited twice.
            visible += entry.name == "visible.txt";
            return WalkAction::proceed;
        });
        return failures == 1 && right && visible == 1 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST(TreeWalker, StatDescribesOneEntryWithoutFollowingIt)
{
    TestFolder folder;
    const QString file = folder.write("data.bin", QByteArray(10000, 'z'));
    test::makeLink(file, folder.file("link"));

    // Starts at -1 so that the later check for 0 proves that a successful call writes the error.
    int error = -1;
    const auto info = TreeWalker::stat(file, &error);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(error, 0);
    // The struct keyword is required because a function of the same name hides the type. lstat
    // serves as the reference since it does not follow links either.
    struct stat expected {};
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &expected), 0);
    EXPECT_EQ(info->type, EntryType::regular);
    EXPECT_EQ(info->size, 10000);
    // st_blocks counts units of 512 bytes on Linux, whatever block size the filesystem uses.
    EXPECT_EQ(info->allocatedBytes, qint64(expected.st_blocks) * 512);
    EXPECT_EQ(info->device, expected.st_dev);
    EXPECT_EQ(info->inode, expected.st_ino);
    EXPECT_EQ(info->linkCount, 1u);
    // Milliseconds are cut and not rounded: 1 s and 234,567,890 ns give 1234.
    EXPECT_EQ(toDateTime(info->modified).toMSecsSinceEpoch(),
              qint64(expected.st_mtim.tv_sec) * 1000 + expected.st_mtim.tv_nsec / 1000000);

    const auto link = TreeWalker::stat(folder.file("link"));
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->type, EntryType::symlink);

    EXPECT_FALSE(TreeWalker::stat(folder.file("missing"), &error).has_value());
    EXPECT_EQ(error, ENOENT);
}

TEST(TreeWalker, AnExceptionFromTheVisitorClosesEveryOpenFolder)
{
    TestFolder folder;
    const QString root = folder.mkdir("root");
    folder.write("root/a/b/c/d.txt");
    // Every open descriptor has an entry in /proc/self/fd. Reading that folder opens one itself,
    // but it does so in both counts, so they stay comparable.
    const auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
    const auto before = openFiles();
    EXPECT_THROW(TreeWalker().walk(root,
                                   [](const TreeEntry& entry) {
                                       // Throws at the deepest entry, with root, a, b and c all on
                                       // the path above it, so that any folder left open would
                                       // raise the count.
                                       if (entry.name == "d.txt")
                                           throw std::runtime_error("stop here");
                                       return WalkAction::proceed;
                                   }),
                 std::runtime_error);
    EXPECT_EQ(openFiles(), before);
}

TEST(TreeWalker, TypesOnlyGivesTheSameEntriesAndTypesWithoutMetadata)
{
    TestFolder folder;
    const QString root = folder.mkdir("root");
    folder.write("root/a.txt", "12345");
    folder.write("root/sub/deeper/b.bin", QByteArray(3000, 'x'));
    folder.write("root/.hidden/c.txt", "c");
    test::makeLink(root + "/missing", root + "/dangling");
    test::makeLink(root + "/sub", root + "/toFolder");
    // A named pipe is neither file, folder nor link, so it exercises the remaining type, other.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/pipe").constData(), 0600), 0);

    const auto full = walkAll(TreeWalker(), root);
    std::map<std::string, TreeEntry> typed;
    TreeWalker().typesOnly(true).walk(root, [&](const TreeEntry& entry) {
        TreeEntry copy = entry;
        // Both views are cleared because the copy outlives the callback; the path survives as the
        // map key instead.
        copy.path = {};
        copy.name = {};
        typed[std::string(entry.path.substr(root.size() + 1))] = copy;
        return WalkAction::proceed;
    });
    ASSERT_EQ(typed.size(), full.size());
    // Nine entries: three files, three folders, two links and the pipe. The fixed number keeps the
    // test from passing when both walks miss the same entry.
    ASSERT_EQ(typed.size(), 9u);
    for (const auto& [path, seen] : full) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(typed.count(path));
        const TreeEntry& entry = typed.at(path);
        EXPECT_EQ(entry.type, seen.type);
        EXPECT_EQ(entry.depth, seen.depth);
        // Metadata stays at its defaults even where the full walk has values, such as the 5 bytes
        // of a.txt.
        EXPECT_EQ(entry.size, 0);
        EXPECT_EQ(entry.allocatedBytes, 0);
        EXPECT_EQ(entry.inode, 0u);
        EXPECT_EQ(entry.modified, FileTime{});
        EXPECT_FALSE(entry.created.has_value());
    }
    EXPECT_EQ(typed.at("pipe").type, EntryType::other);
    EXPECT_EQ(typed.at("dangling").type, EntryType::symlink);
    EXPECT_EQ(typed.at("sub/deeper").type, EntryType::directory);
}
