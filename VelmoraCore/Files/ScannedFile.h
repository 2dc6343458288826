#pragma once

#include "Files/FileCategory.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// One file (or package) found in an authorised folder; identified by `path`.
// (`isPackage` sits next to `category` only to save padding.)
struct ScannedFile {
    QString path;
    QString name; // last component of path, derived
    qint64 sizeBytes = 0;
    FileCategory category = FileCategory::other;
    bool isPackage = false;
    std::optional<QDateTime> created;
    std::optional<QDateTime> modified;
    QString root;
    QString parentPath;

    ScannedFile() = default;
    ScannedFile(QString path, qint64 sizeBytes, FileCategory category, std::optional<QDateTime> created,
                std::optional<QDateTime> modified, QString root, QString parentPath, bool isPackage);

    const QString& id() const { return path; }
    bool operator==(const ScannedFile&) const = default;
};

} // namespace velmora

// Scans hold hundreds of thousands of files: let the list grow in place.
Q_DECLARE_TYPEINFO(velmora::ScannedFile, Q_RELOCATABLE_TYPE);

namespace velmora {

size_t qHash(const ScannedFile& file, size_t seed = 0);

// The last path component, as the platform's lastPathComponent gives it.
QString lastPathComponent(const QString& path);
// The text after the last "." of the last path component; empty when there
// is none, when the dot ends the name or when it starts it (".profile").
QString pathExtension(const QString& path);
// `path` without its extension and that extension's dot.
QString deletingPathExtension(const QString& path);

// Everything one scan found and skipped.
struct ScanResult {
    QStringList roots;
    QList<ScannedFile> files;
    QStringList projectFolders;
    QStringList protectedSkipped;
    qint64 unreadableCount = 0;
    QStringList unreadableSamples;
    bool reachedFileLimit = false;
    double duration = 0;

    qint64 totalBytes() const;
};

struct ScanProgress {
    qint64 filesFound = 0;
    QString currentFolder;
    qint64 bytesFound = 0;
    qint64 completedUnits = 0;
    qint64 totalUnits = 0;

    std::optional<double> fraction() const;
    bool operator==(const ScanProgress&) const = default;
};

} // namespace velmora
