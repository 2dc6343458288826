/*
 * Finds a node by path and hashes a whole size tree, both by recursing through the children.
 */
#include "Files/SizeNode.h"

#include "Store/DirectoryAuthorizer.h"

#include <QHashFunctions>

namespace velmora {

SizeNode::SizeNode(QString name_, QString path_, qint64 sizeBytes_, qint64 fileCount_, bool isFile_,
                   FileCategory category_, QList<SizeNode> children_)
    : name(std::move(name_))
    , path(std::move(path_))
    , sizeBytes(sizeBytes_)
    , fileCount(fileCount_)
    , isFile(isFile_)
    , category(category_)
    , children(std::move(children_))
{
}

std::optional<SizeNode> SizeNode::node(const QString& wanted) const
{
    if (path == wanted)
        return *this;
    // Goes down only the one folder that `wanted` lies below and returns what that search finds,
    // without trying the siblings.
    for (const SizeNode& child : children) {
        if (child.isFile)
            continue;
        if (DirectoryAuthorizer::isDescendant(wanted, child.path))
            return child.node(wanted);
    }
    // Files are passed over above, so a file directly in this folder is matched here by its path.
    for (const SizeNode& child : children) {
        if (child.path == wanted)
            return child;
    }
    return std::nullopt;
}

size_t qHash(const SizeNode& node, size_t seed)
{
    seed = qHashMulti(seed, node.name, node.path, node.sizeBytes, node.fileCount, node.isFile, int(node.category),
                      node.children.size());
    // Chaining the seed makes the hash depend on child order, as equality does.
    for (const SizeNode& child : node.children)
        seed = qHash(child, seed);
    return seed;
}

} // namespace velmora
