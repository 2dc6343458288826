#pragma once

#include "Files/FileCategory.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// One tile of the disk map: a recorded file (or package), or a folder with
// the sum of the recorded files below it. A plain value; children share
// their storage when copied.
struct SizeNode {
    // Last path component; for the synthetic top node "All analyzed folders".
    QString name;
    // Absolute path; empty for the synthetic top node.
    QString path;
    qint64 sizeBytes = 0;
    qint64 fileCount = 0;
    bool isFile = false;
    // Of the file; for a folder the category holding the most bytes below it.
    FileCategory category = FileCategory::other;
    // Largest first; empty for files.
    QList<SizeNode> children;

    SizeNode() = default;
    SizeNode(QString name, QString path, qint64 sizeBytes, qint64 fileCount, bool isFile, FileCategory category,
             QList<SizeNode> children);

    const QString& id() const { return path; }

    // The node with that path in this subtree, absent when there is none.
    std::optional<SizeNode> node(const QString& path) const;

    bool operator==(const SizeNode&) const = default;
};

size_t qHash(const SizeNode& node, size_t seed = 0);

} // namespace velmora
