/*
 * Turns the flat file list of a scan into a tree of folder sizes and lays out one level of such a
 * tree as a treemap. Building uses mutable Builder folders: each file is added to every folder
 * above it, then the finished tree is frozen into SizeNode values sorted largest first. The cut to
 * a limited number of tiles relies on that order, since it merges the tail of the list. The layout
 * works on bare numbers and knows nothing of the tree. No state is kept between calls.
 */
#include "Files/DiskMap.h"

#include "Store/Localization.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace velmora {

namespace {

// `other` has to stay the last category: one declared after it would index past the arrays sized
// by this.
constexpr size_t kCategoryCount = size_t(FileCategory::other) + 1;

// Keeps out zero, negative, infinite and NaN values; a NaN would also break the ordering that the
// sort in squarify needs.
bool usable(double value)
{
    return std::isfinite(value) && value > 0;
}

// A folder while the tree is built.
struct Builder {
    QString name;
    QString path;
    qint64 size = 0;
    qint64 count = 0;
    std::array<qint64, kCategoryCount> bytesByCategory{};
    // Kept apart from the bytes so that a folder holding only empty files still reports their
    // category.
    std::array<bool, kCategoryCount> hasCategory{};
    // Borrowed pointers to the objects in ownFolders. Each Builder has its own heap allocation, so
    // these pointers, and those in build's chain, stay valid when that vector grows.
    QHash<QString, Builder*> folders;                // by name
    std::vector<std::unique_ptr<Builder>> ownFolders; // in the order they appeared
    QList<SizeNode> files;

    Builder(QString name_, QString path_)
        : name(std::move(name_))
        , path(std::move(path_))
    {
    }

    // Called for each folder on the way to a file, so the sums already include everything below
    // and freeze has nothing to add up.
    void add(const ScannedFile& file)
    {
        size += file.sizeBytes;
        count += 1;
        bytesByCategory[size_t(file.category)] += file.sizeBytes;
        hasCategory[size_t(file.category)] = true;
    }

    Builder& folder(const QString& part)
    {
        if (Builder* existing = folders.value(part))
            return *existing;
        // A root of "/" must not give "//x".
        QString childPath = path.endsWith(u'/') ? path + part : path + u'/' + part;
        ownFolders.push_back(std::make_unique<Builder>(part, std::move(childPath)));
        folders.insert(part, ownFolders.back().get());
        return *ownFolders.back();
    }

    // The category with the most bytes; among equals the first in category
    // order; `other` for a folder without files.
    FileCategory mainCategory() const
    {
        std::optional<size_t> best;
        for (size_t i = 0; i < kCategoryCount; ++i) {
            if (hasCategory[i] && (!best || bytesByCategory[i] > bytesByCategory[*best]))
                best = i;
        }
        return best ? FileCategory(*best) : FileCategory::other;
    }

    SizeNode freeze() const
    {
        // Subfolders go in before files, and the stable sort keeps that order among equal sizes.
        QList<SizeNode> children;
        children.reserve(qsizetype(ownFolders.size()) + files.size());
        for (const auto& child : ownFolders)
            children.append(child->freeze());
        children.append(files);
        sortLargestFirst(children);
        return SizeNode(name, path, size, count, false, mainCategory(), std::move(children));
    }

    static void sortLargestFirst(QList<SizeNode>& nodes)
    {
        std::stable_sort(nodes.begin(), nodes.end(),
                         [](const SizeNode& a, const SizeNode& b) { return a.sizeBytes > b.sizeBytes; });
    }
};

// The path below the root as its non-empty parts.
QList<QStringView> partsBelow(const QString& path, const QString& root)
{
    // The parts are views into `path`, which must outlive them. The path is taken to begin with
    // the root: "/a/b/c.txt" under "/a" gives "b" and "c.txt".
    QList<QStringView> parts;
    for (const QStringView part : QStringView(path).mid(root.size()).tokenize(u'/', Qt::SkipEmptyParts))
        parts.append(part);
    return parts;
}

// The running sums of the row being filled, kept as values are added so that
// the worst aspect ratio of the row with one more value costs O(1).
struct Row {
    qsizetype first = 0; // index into the order
    qsizetype count = 0;
    double sum = 0;
    double largest = 0;
    double smallest = 0;

    // Worst aspect ratio of the row's areas laid along `side`.
    static double worst(double sum, double largest, double smallest, double side)
    {
        if (side <= 0 || sum <= 0)
            return std::numeric_limits<double>::infinity();
        // Two areas of 6 along a side of 4 make a row 12 / 4 = 3 thick with tiles of 3 by 2. The
        // formula gives max(16 * 6 / 144, 144 / (16 * 6)) = 1.5, the same ratio without laying
        // anything out.
        const double side2 = side * side;
        const double sum2 = sum * sum;
        return std::max(side2 * largest / sum2, sum2 / (side2 * smallest));
    }
};

} // namespace

namespace DiskMap {

SizeNode build(const ScanResult& scan)
{
    std::vector<std::unique_ptr<Builder>> roots;
    QHash<QString, Builder*> byRoot;
    for (const QString& root : scan.roots) {
        // A repeated root would otherwise add a second, empty folder or take over the files of the
        // first.
        if (byRoot.contains(root))
            continue;
        QString name = lastPathComponent(root);
        roots.push_back(std::make_unique<Builder>(std::move(name), root));
        byRoot.insert(root, roots.back().get());
    }

    // Files of one folder mostly follow each other: the folders from the root
    // down to the last file's folder are kept and reused for the next file
    // of that same folder.
    std::vector<Builder*> chain;
    // Points at the root text of an element of scan.files, which does not change during the loop.
    const QString* chainRoot = nullptr;
    QString chainFolder;
    for (const ScannedFile& file : scan.files) {
        Builder* rootBuilder = byRoot.value(file.root);
        // A file whose root is not listed counts in no folder and no total.
        if (rootBuilder == nullptr)
            continue;
        const QString path = file.path();
        const qsizetype slash = path.lastIndexOf(u'/');
        const QStringView folder = QStringView(path).left(std::max<qsizetype>(slash, 0));
        // The kept chain fits only if the slow path would give the same one. A path ending in "/"
        // is excluded because its last non-empty part is the name: "/a/b/" is "b" in "/a", though
        // the cut at the last slash gives "/a/b". Files directly below the root "/" have an empty
        // folder text, fail the length test and are split anew.
        const bool sameFolder = chainRoot != nullptr && *chainRoot == file.root && folder == chainFolder
            && folder.size() >= file.root.size() && !path.endsWith(u'/');
        if (!sameFolder) {
            const QList<QStringView> parts = partsBelow(path, file.root);
            // The path is the root itself. The kept chain is untouched and still valid for the
            // next file.
            if (parts.isEmpty())
                continue;
            // The last part is the file's name and gets no folder: "/r/a/b/f" under "/r" gives the
            // chain r, a, b.
            chain.assign(1, rootBuilder);
            for (qsizetype i = 0; i + 1 < parts.size(); ++i)
                chain.push_back(&chain.back()->folder(parts[i].toString()));
            chainRoot = &file.root;
            chainFolder = folder.toString();
        }
        for (Builder* builder : chain)
            builder->add(file);
        chain.back()->files.append(SizeNode(file.name(), path, file.sizeBytes, 1, true, file.category, {}));
    }

    // Without any roots the code below returns the joint node with no children and zero sums.
    if (roots.size() == 1)
        return roots.front()->freeze();
    QList<SizeNode> children;
    qint64 size = 0;
    qint64 count = 0;
    for (const auto& root : roots) {
        children.append(root->freeze());
        size += children.last().sizeBytes;
        count += children.last().fileCount;
    }
    Builder::sortLargestFirst(children);
    return SizeNode(L("All analyzed folders"), QString(), size, count, false, FileCategory::other, std::move(children));
}

QList<SizeNode> tiles(const SizeNode& node)
{
    QList<SizeNode> shown;
    // Children without bytes would get no area, so they are neither shown nor counted among the
    // smaller items.
    for (const SizeNode& child : node.children) {
        if (child.sizeBytes > 0)
            shown.append(child);
    }
    if (shown.size() <= maxTiles)
        return shown;
    qint64 bytes = 0;
    qint64 files = 0;
    // The last place goes to the merged tile. If maxTiles were 10, 12 children would keep the
    // first 9, and those at 9, 10 and 11 would be summed as 3 smaller items.
    for (qsizetype i = maxTiles - 1; i < shown.size(); ++i) {
        bytes += shown[i].sizeBytes;
        files += shown[i].fileCount;
    }
    const qsizetype leftOut = shown.size() - (maxTiles - 1);
    shown.resize(maxTiles - 1);
    shown.append(SizeNode(L("%@ smaller items", {leftOut}), QLatin1String(remainderPrefix) + node.path, bytes, files,
                          false, FileCategory::other, {}));
    return shown;
}

bool isRemainder(const SizeNode& node)
{
    // Relies on remainderPrefix beginning with this character, as tiles puts that prefix before
    // the parent's path.
    return node.path.startsWith(u'#');
}

QList<QRectF> squarify(const QList<double>& values, const QRectF& bounds)
{
    // One rectangle per value, at the same index; values that cannot be drawn keep the empty one.
    QList<QRectF> out(values.size(), QRectF(0, 0, 0, 0));
    if (values.isEmpty())
        return out;
    double total = 0;
    for (const double value : values) {
        if (usable(value))
            total += value;
    }
    // Written as negated comparisons so that a NaN width or height also ends here.
    if (!(total > 0) || !(bounds.width() > 0) || !(bounds.height() > 0))
        return out;
    // Makes the areas fill the bounds exactly: values 6 and 2 in a 4 by 4 square get scale 16 / 8
    // = 2 and areas 12 and 4.
    const double scale = bounds.width() * bounds.height() / total;

    // Holds indexes, not values, so that each rectangle finds its way back to the caller's
    // position after sorting.
    std::vector<qsizetype> order;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (usable(values[i]))
            order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return values[a] > values[b]; });
    const auto area = [&](qsizetype index) { return values[index] * scale; };

    double x = bounds.x();
    double y = bounds.y();
    double width = bounds.width();
    double height = bounds.height();
    // A row becomes a column at the left edge of the free rectangle when it
    // is wider than high, else a band at its top edge.
    const auto layOut = [&](const Row& row) {
        // For areas 12 and 4 in a 4 by 4 square, the first row is a column 12 / 4 = 3 wide and 4
        // high. The free part is then 1 by 4, higher than wide, so the second row is a band 4 / 1
        // = 4 high and 1 wide.
        const bool column = width >= height;
        const double across = column ? height : width;
        const double thickness = across > 0 ? row.sum / across : 0;
        double at = column ? y : x;
        for (qsizetype k = row.first; k < row.first + row.count; ++k) {
            const double extent = thickness > 0 ? area(order[size_t(k)]) / thickness : 0;
            out[order[size_t(k)]] = column ? QRectF(x, at, thickness, extent) : QRectF(at, y, extent, thickness);
            at += extent;
        }
        if (column) {
            x += thickness;
            // Rounding can make the thickness slightly larger than what is left; a negative width
            // would spoil later rows.
            width = std::max(width - thickness, 0.0);
        } else {
            y += thickness;
            height = std::max(height - thickness, 0.0);
        }
    };

    Row row;
    for (qsizetype k = 0; k < qsizetype(order.size()); ++k) {
        const double a = area(order[size_t(k)]);
        if (row.count == 0) {
            row = Row{k, 1, a, a, a};
            continue;
        }
        // The shorter side of the free rectangle, the same one layOut spreads the row across; the
        // two must agree or the ratios would describe another layout.
        const double side = std::min(width, height);
        const double withIt = Row::worst(row.sum + a, std::max(row.largest, a), std::min(row.smallest, a), side);
        // Areas 12 and 4 at side 4: alone the 12 has ratio 1.33, together the worst is 256 / (16 *
        // 4) = 4, so the 4 starts a new row.
        if (withIt <= Row::worst(row.sum, row.largest, row.smallest, side)) {
            row.count += 1;
            row.sum += a;
            row.largest = std::max(row.largest, a);
            row.smallest = std::min(row.smallest, a);
        } else {
            layOut(row);
            row = Row{k, 1, a, a, a};
        }
    }
    // The loop lays out a row only when the next one begins, so the last is still waiting. It is
    // never empty, since a total above zero means at least one usable value.
    layOut(row);
    return out;
}

} // namespace DiskMap

} // namespace velmora
