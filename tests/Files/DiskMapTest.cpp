/*
 * Follows the disk map from scanned files to tiles, testing each stage on its own with small
 * inputs made by hand. Building turns a flat list of files into a tree of nodes that carry size,
 * file count and category; tiles then picks the children of one node that are worth showing, and
 * squarify divides a rectangle among plain weights. Nodes are identified by their full path, which
 * both nesting and lookup depend on. Squarify answers in the order of its input, so a rectangle
 * belongs to the value at the same index.
 */
#include "Files/DiskMap.h"

#include "Store/Localization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>

using namespace velmora;

namespace {

ScannedFile file(const QString& root, const QString& path, qint64 size, FileCategory category = FileCategory::other)
{
    // For "/top.txt" the text before the last slash is empty, so the parent has to be set to "/"
    // explicitly.
    const QString parent = path.left(path.lastIndexOf(u'/'));
    return ScannedFile(path, size, category, std::nullopt, std::nullopt, root, parent.isEmpty() ? "/" : parent, false);
}

ScanResult scanOf(const QStringList& roots, const QList<ScannedFile>& files)
{
    ScanResult result;
    result.roots = roots;
    result.files = files;
    return result;
}

void expectRect(const QRectF& actual, double x, double y, double width, double height)
{
    // Thirds and sevenths have no exact binary form, so coordinates are compared with a small
    // tolerance.
    constexpr double kTolerance = 1e-9;
    EXPECT_NEAR(actual.x(), x, kTolerance);
    EXPECT_NEAR(actual.y(), y, kTolerance);
    EXPECT_NEAR(actual.width(), width, kTolerance);
    EXPECT_NEAR(actual.height(), height, kTolerance);
}

QStringList childPaths(const SizeNode& node)
{
    QStringList out;
    for (const SizeNode& child : node.children)
        out.append(child.path);
    return out;
}

} // namespace

TEST(DiskMap, SquarifyLaysOutTheWorkedExample)
{
    // The weights add up to 24, the area of the 6 by 4 rectangle, so each tile's area equals its
    // weight. The two sixes fill a column along the shorter side: 12 / 4 = 3 wide and 2 high each,
    // a ratio of 1.5. Adding the 4 would give it a tile 4 wide and 1 high, a ratio of 4, so it
    // opens a new strip.
    const QList<QRectF> rects = DiskMap::squarify({6, 6, 4, 3, 2, 2, 1}, QRectF(0, 0, 6, 4));
    ASSERT_EQ(rects.size(), 7);
    expectRect(rects[0], 0, 0, 3, 2);
    expectRect(rects[1], 0, 2, 3, 2);
    // The space left is 3 wide and 4 high, so this strip runs across it: 4 and 3 share a height of
    // 7 / 3 and get widths of 12 / 7 and 9 / 7.
    expectRect(rects[2], 3, 0, 12.0 / 7, 7.0 / 3);
    expectRect(rects[3], 33.0 / 7, 0, 9.0 / 7, 7.0 / 3);
    // The last space is 5 / 3 high. Each remaining weight takes the full height, with a width of
    // weight / (5 / 3): 1.2, 1.2 and 0.6.
    expectRect(rects[4], 3, 7.0 / 3, 1.2, 5.0 / 3);
    expectRect(rects[5], 4.2, 7.0 / 3, 1.2, 5.0 / 3);
    expectRect(rects[6], 5.4, 7.0 / 3, 0.6, 5.0 / 3);
}

TEST(DiskMap, SquarifyGivesEmptyRectanglesForWhatCannotBeShown)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        QList<double> values;
        QRectF bounds;
    };
    const Case cases[] = {
        {"zeros", {0, 0}, QRectF(0, 0, 5, 5)},
        {"no width", {1, 2}, QRectF(3, 3, 0, 4)},
        {"no height", {1, 2}, QRectF(0, 0, 4, 0)},
        {"negative and not numbers", {-1, nan, infinity}, QRectF(0, 0, 4, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QRectF> rects = DiskMap::squarify(c.values, c.bounds);
        // Values that cannot be shown still get a rectangle, which keeps the indexes of input and
        // output aligned. It is empty and sits at 0, 0, even when the bounds start at 3, 3.
        ASSERT_EQ(rects.size(), c.values.size());
        for (const QRectF& rect : rects)
            expectRect(rect, 0, 0, 0, 0);
    }
    EXPECT_TRUE(DiskMap::squarify({}, QRectF(0, 0, 4, 4)).isEmpty());

    // Unusable values take no share of the area: the two fours split the 4 by 2 rectangle into two
    // squares.
    const QList<QRectF> mixed = DiskMap::squarify({4, -1, 4, nan}, QRectF(0, 0, 4, 2));
    expectRect(mixed[0], 0, 0, 2, 2);
    expectRect(mixed[1], 0, 0, 0, 0);
    expectRect(mixed[2], 2, 0, 2, 2);
    expectRect(mixed[3], 0, 0, 0, 0);
}

TEST(DiskMap, SquarifyTilesTheRectangleInProportion)
{
    // The seed is fixed so that runs repeat. The values are not sorted, so the layout must also
    // hold for sizes in mixed order.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> size(0.5, 1000);
    QList<double> values;
    for (int i = 0; i < 500; ++i)
        values.append(size(random));
    // The bounds start away from the origin, so a forgotten offset would push tiles outside them.
    const QRectF bounds(10, 20, 800, 300);
    const QList<QRectF> rects = DiskMap::squarify(values, bounds);
    const double total = std::accumulate(values.begin(), values.end(), 0.0);
    double covered = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        const QRectF& rect = rects[i];
        const double area = rect.width() * rect.height();
        EXPECT_NEAR(area, values[i] / total * bounds.width() * bounds.height(), 1e-6);
        EXPECT_GE(rect.left(), bounds.left() - 1e-9);
        EXPECT_GE(rect.top(), bounds.top() - 1e-9);
        EXPECT_LE(rect.right(), bounds.right() + 1e-6);
        EXPECT_LE(rect.bottom(), bounds.bottom() + 1e-6);
        covered += area;
    }
    // Full coverage, together with staying inside the bounds and not overlapping, means that there
    // are no gaps.
    EXPECT_NEAR(covered, bounds.width() * bounds.height(), 1e-6);
    // No two tiles overlap by more than rounding.
    for (qsizetype i = 0; i < rects.size(); ++i) {
        for (qsizetype j = i + 1; j < rects.size(); ++j) {
            const QRectF overlap = rects[i].intersected(rects[j]);
            EXPECT_LT(overlap.width() * overlap.height(), 1e-6) << i << " and " << j;
        }
    }
}

TEST(DiskMap, BuildSumsFilesIntoTheirFolders)
{
    // One file becomes a chain of nodes, and each folder takes its size, count and category from
    // what lies below.
    const ScanResult scan = scanOf({"/r"}, {file("/r", "/r/a/b/c.txt", 10, FileCategory::documents)});
    const SizeNode root = DiskMap::build(scan);
    EXPECT_EQ(root, SizeNode("r", "/r", 10, 1, false, FileCategory::documents,
                             {SizeNode("a", "/r/a", 10, 1, false, FileCategory::documents,
                                       {SizeNode("b", "/r/a/b", 10, 1, false, FileCategory::documents,
                                                 {SizeNode("c.txt", "/r/a/b/c.txt", 10, 1, true,
                                                           FileCategory::documents, {})})})}));
    EXPECT_EQ(root.id(), QStringLiteral("/r"));
}

TEST(DiskMap, BuildPicksTheHeaviestCategoryAndSortsLargestFirst)
{
    // Category goes by bytes, not by number of files: one video of 5000000 beats two images with
    // 4000000 together. The last file names a root that was not scanned, so it is left out
    // although its path lies under /r. That leaves 9000000 + 100000 + 300 + 300 = 9100600 bytes in
    // 6 files.
    const ScanResult scan = scanOf(
        {"/r"}, {
                    file("/r", "/r/media/clip.mp4", 5000000, FileCategory::videos),
                    file("/r", "/r/media/a.jpg", 2000000, FileCategory::images),
                    file("/r", "/r/media/b.jpg", 2000000, FileCategory::images),
                    file("/r", "/r/same.txt", 300, FileCategory::documents),
                    file("/r", "/r/same/x.txt", 300, FileCategory::documents),
                    file("/r", "/r/big.zip", 100000, FileCategory::archives),
                    file("/r/elsewhere", "/r/elsewhere/ignored.txt", 7),
                });
    const SizeNode root = DiskMap::build(scan);
    EXPECT_EQ(root.sizeBytes, 9100600);
    EXPECT_EQ(root.fileCount, 6);
    EXPECT_EQ(root.category, FileCategory::videos);
    // Equal sizes keep folders before files.
    EXPECT_EQ(childPaths(root), (QStringList{"/r/media", "/r/big.zip", "/r/same", "/r/same.txt"}));
    const SizeNode& media = root.children[0];
    EXPECT_EQ(media.category, FileCategory::videos);
    EXPECT_EQ(media.fileCount, 3);
    EXPECT_EQ(childPaths(media), (QStringList{"/r/media/clip.mp4", "/r/media/a.jpg", "/r/media/b.jpg"}));

    // A root without files still gets its node, with zero totals and the category other.
    const SizeNode empty = DiskMap::build(scanOf({"/empty"}, {}));
    EXPECT_EQ(empty, SizeNode("empty", "/empty", 0, 0, false, FileCategory::other, {}));
}

TEST(DiskMap, SeveralOrNoRootsGetATopNode)
{
    // The roots are sorted like other children: /b holds 9 + 1 = 10 bytes and comes before /a with
    // 5.
    const ScanResult two = scanOf({"/a", "/b"}, {file("/a", "/a/x", 5), file("/b", "/b/y", 9), file("/b", "/b/z", 1)});
    const SizeNode top = DiskMap::build(two);
    EXPECT_EQ(top.name, QStringLiteral("All analyzed folders"));
    EXPECT_EQ(top.path, QString());
    EXPECT_EQ(top.sizeBytes, 15);
    EXPECT_EQ(top.fileCount, 3);
    EXPECT_FALSE(top.isFile);
    EXPECT_EQ(childPaths(top), (QStringList{"/b", "/a"}));

    EXPECT_EQ(DiskMap::build(ScanResult()),
              SizeNode("All analyzed folders", QString(), 0, 0, false, FileCategory::other, {}));

    // The language is shared by the whole process. The name is fetched first and English restored
    // before the check, so later tests see English texts even if this one fails.
    Localization::loadLanguage(QStringLiteral("bg"));
    const QString bulgarian = DiskMap::build(ScanResult()).name;
    Localization::loadLanguage(QStringLiteral("en"));
    EXPECT_EQ(bulgarian, QStringLiteral("Всички анализирани папки"));
}

TEST(DiskMap, RootOfSlashGivesSingleSlashPaths)
{
    // Joining the root and a name with another slash would give "//x", and lookups by the real
    // path would then miss.
    const SizeNode root = DiskMap::build(scanOf({"/"}, {file("/", "/x/y.txt", 4), file("/", "/top.txt", 1)}));
    EXPECT_EQ(root.path, QStringLiteral("/"));
    EXPECT_EQ(childPaths(root), (QStringList{"/x", "/top.txt"}));
    EXPECT_EQ(childPaths(root.children[0]), QStringList{"/x/y.txt"});
    ASSERT_TRUE(root.node(QStringLiteral("/x/y.txt")).has_value());
    EXPECT_EQ(root.node(QStringLiteral("/x/y.txt"))->sizeBytes, 4);
}

TEST(DiskMap, NodeAtFindsFoldersAndFilesInTheSubtree)
{
    // /ab begins with the same letters as /a but lies beside it, so the lookup has to match whole
    // path components.
    const SizeNode top = DiskMap::build(scanOf(
        {"/a", "/ab"}, {file("/a", "/a/sub/deep.txt", 3), file("/a", "/a/leaf.txt", 2), file("/ab", "/ab/z.txt", 1)}));
    struct Case {
        const char* path;
        std::optional<qint64> size;
    };
    // The empty path belongs to the top node, with 3 + 2 + 1 = 6 bytes. An absent size means that
    // no node may be found.
    const Case cases[] = {
        {"", 6},
        {"/a", 5},
        {"/a/sub", 3},
        {"/a/sub/deep.txt", 3},
        {"/a/leaf.txt", 2},
        {"/ab/z.txt", 1},
        {"/a/missing", std::nullopt},
        {"/abc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<SizeNode> found = top.node(QString::fromUtf8(c.path));
        EXPECT_EQ(found.has_value(), c.size.has_value());
        if (found && c.size) {
            EXPECT_EQ(found->sizeBytes, *c.size);
        }
    }
}

namespace {

// Sizes fall from 1000 in steps of one, so f0 is the largest and the order is known in advance.
// The folder's own size stays 0, so the tiles have to come from the children alone.
SizeNode folderWith(int positive, int empty)
{
    QList<SizeNode> children;
    for (int i = 0; i < positive; ++i)
        children.append(SizeNode(QStringLiteral("f%1").arg(i), QStringLiteral("/r/f%1").arg(i), 1000 - i, 2, true,
                                 velmora::FileCategory::documents, {}));
    for (int i = 0; i < empty; ++i)
        children.append(SizeNode(QStringLiteral("z%1").arg(i), QStringLiteral("/r/z%1").arg(i), 0, 1, true,
                                 velmora::FileCategory::other, {}));
    return SizeNode(QStringLiteral("r"), QStringLiteral("/r"), 0, 0, false, velmora::FileCategory::other, children);
}

} // namespace

TEST(DiskMapTiles, AtMostOneHundredTwentyWithARemainder)
{
    struct Case {
        const char* name;
        int positive;
        int empty;
        qsizetype tiles;
        bool remainder;
    };
    // The remainder takes one of the 120 places: 120 children are all shown, while with 121 the
    // first 119 are shown and the last two are merged.
    const Case cases[] = {
        {"none", 0, 0, 0, false},
        {"zero sizes left out", 3, 5, 3, false},
        {"exactly 120", 120, 4, 120, false},
        {"121", 121, 0, 120, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<SizeNode> tiles = velmora::DiskMap::tiles(folderWith(c.positive, c.empty));
        ASSERT_EQ(tiles.size(), c.tiles);
        // An empty list has no first or last element to look at.
        if (tiles.isEmpty())
            continue;
        EXPECT_EQ(velmora::DiskMap::isRemainder(tiles.last()), c.remainder);
        EXPECT_EQ(tiles.first().name, QStringLiteral("f0"));
    }
    // f0 to f118 keep their own tiles; f119 and f120 merge into 881 + 880 = 1761 bytes and 2 + 2 =
    // 4 files. The two empty children count neither as items nor as files.
    const QList<SizeNode> tiles = velmora::DiskMap::tiles(folderWith(121, 2));
    const SizeNode& rest = tiles.last();
    EXPECT_EQ(tiles[118].name, QStringLiteral("f118"));
    EXPECT_EQ(rest.name, QStringLiteral("2 smaller items"));
    // The path is derived from the folder, so it differs per folder, and without a leading slash
    // it cannot equal an absolute path.
    EXPECT_EQ(rest.path, QStringLiteral("#rest-/r"));
    EXPECT_EQ(rest.sizeBytes, (1000 - 119) + (1000 - 120));
    EXPECT_EQ(rest.fileCount, 4);
    EXPECT_FALSE(rest.isFile);
    EXPECT_EQ(rest.category, velmora::FileCategory::other);
    EXPECT_TRUE(rest.children.isEmpty());
}
