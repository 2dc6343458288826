#pragma once

#include "Files/FileCategory.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

namespace velmora {

// One file (or package) found in an authorised folder; identified by its
// path.
//
// A scan holds hundreds of thousands of these, so the record is kept small.
// The path is not stored whole: a file keeps its folder's text
// (`parentPath`, one string shared by all files of that folder) and its
// name, and `path()` joins the two. A path that is not its parent path plus
// one name (possible only for records made by hand) is kept whole instead;
// either way `path()`, `name()` and `parentPath()` give back exactly what the
// constructor was given. The dates are kept as milliseconds since the epoch
// (what the scanner reads, to the millisecond) and handed out as UTC
// `QDateTime`s; a date given in another time zone comes back as the same
// instant in UTC.
class ScannedFile {
public:
    qint64 sizeBytes = 0;
    FileCategory category = FileCategory::other;
    bool isPackage = false;

private:
    // Here rather than with the other private fields: it fills the padding
    // after `isPackage`.
    bool m_whole = true;

public:
    QString root;

    ScannedFile() = default;
    ScannedFile(const QString& path, qint64 sizeBytes, FileCategory category, const std::optional<QDateTime>& created,
                const std::optional<QDateTime>& modified, QString root, QString parentPath, bool isPackage);
    // The scanner's form: a file named `name` directly inside `parentPath`
    // (a name holds no "/" and is not empty).
    static ScannedFile inFolder(QString parentPath, QString name, qint64 sizeBytes, FileCategory category,
                                const std::optional<QDateTime>& created, const std::optional<QDateTime>& modified,
                                QString root, bool isPackage);

    QString path() const;
    // The last component of the path, as lastPathComponent gives it.
    QString name() const;
    const QString& parentPath() const { return m_parentPath; }
    QString id() const { return path(); }

    // Creation and content modification dates, absent when the system gave
    // none.
    std::optional<QDateTime> created() const { return dateFrom(m_created); }
    std::optional<QDateTime> modified() const { return dateFrom(m_modified); }
    void setCreated(const std::optional<QDateTime>& date) { m_created = stored(date); }
    void setModified(const std::optional<QDateTime>& date) { m_modified = stored(date); }

    // Equal dates are equal instants, as with QDateTime.
    bool operator==(const ScannedFile&) const = default;
    friend size_t qHash(const ScannedFile& file, size_t seed);

private:
    // Stored form of a date: milliseconds since the epoch, or one of the two
    // lowest values of 64 bits for a date absent or invalid (292 million
    // years before the epoch: no file carries such a date).
    static constexpr qint64 kAbsentDate = std::numeric_limits<qint64>::min();
    static constexpr qint64 kInvalidDate = kAbsentDate + 1;
    static qint64 stored(const std::optional<QDateTime>& date);
    static std::optional<QDateTime> dateFrom(qint64 stored);

    qint64 m_created = kAbsentDate;
    qint64 m_modified = kAbsentDate;
    QString m_parentPath;
    // The name when `m_whole` is false (the path is the parent path, a "/"
    // unless the parent path ends with one, and the name), else the path.
    QString m_tail;
};

size_t qHash(const ScannedFile& file, size_t seed = 0);

} // namespace velmora

// Scans hold hundreds of thousands of files: let the list grow in place.
Q_DECLARE_TYPEINFO(velmora::ScannedFile, Q_RELOCATABLE_TYPE);

namespace velmora {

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
    // Mount points inside the roots that were not entered: another disk or
    // mount belongs to a root only when a root lies on it (the rule of
    // DirectoryAuthorizer::onOneMount). Those that a root of the scan lies in
    // are scanned through that root and not listed.
    QStringList otherMountsSkipped;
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
