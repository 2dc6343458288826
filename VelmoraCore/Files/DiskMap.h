#pragma once

#include "Files/ScannedFile.h"
#include "Files/SizeNode.h"

#include <QList>
#include <QRectF>

namespace velmora {

// The disk map: folder sizes of a scan as a tree, and the squarified
// treemap layout of a list of sizes. Stateless; safe from any thread.
namespace DiskMap {

// The tree of the scan's recorded files: the single root's node, or a top
// node "All analyzed folders" over the roots when there are none or several.
// Only recorded files count; files outside every root are ignored.
SizeNode build(const ScanResult& scan);

// Tiles a level of the map shows at most; beyond it the smallest children
// share one remainder tile.
inline constexpr qsizetype maxTiles = 120;
// Prefix of a remainder tile's path, followed by its parent's path.
inline constexpr auto remainderPrefix = "#rest-";

// The tiles of one level: the children of `node` with a positive size, in
// the tree's order (largest first); with more than maxTiles of them, the
// first maxTiles - 1 and one remainder node ("%@ smaller items", the sums of
// the rest, category other, no children).
QList<SizeNode> tiles(const SizeNode& node);
// Whether `node` is a remainder tile.
bool isRemainder(const SizeNode& node);

// One rectangle per value (same order) tiling `bounds` with areas in
// proportion to the values. Values that are 0 or less or not finite get an
// empty rectangle; all are empty when nothing is positive or `bounds` is
// empty. Linear in the number of values after one sort.
QList<QRectF> squarify(const QList<double>& values, const QRectF& bounds);

} // namespace DiskMap

} // namespace velmora
