/*
 * Takes paths apart and keeps each scanned file in a compact form: the parent folder and the name
 * apart, and the dates as plain milliseconds. When a path does not split cleanly, m_whole marks
 * that m_tail holds all of it, and path and name read m_tail accordingly. Sums and progress
 * fractions for a scan are worked out at the end.
 */
#include "Files/ScannedFile.h"

#include <QHashFunctions>

#include <algorithm>

namespace velmora {

QString lastPathComponent(const QString& path)
{
    QStringView view(path);
    while (view.size() > 1 && view.endsWith(u'/'))
        view.chop(1);
    const qsizetype slash = view.lastIndexOf(u'/');
    // The size test keeps the root: "/" gives "/" rather than an empty name, while "/a/b/" gives
    // "b".
    if (slash < 0 || view.size() == 1)
        return view.toString();
    return view.mid(slash + 1).toString();
}

QString pathExtension(const QString& path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot marks a hidden file, not an extension: ".profile" has none, and "a.tar.gz" has
    // "gz".
    if (dot <= 0)
        return {};
    return name.mid(dot + 1);
}

QString deletingPathExtension(const QString& path)
{
    const QString extension = pathExtension(path);
    if (extension.isEmpty())
        return path;
    QStringView view(path);
    while (view.size() > 1 && view.endsWith(u'/'))
        view.chop(1);
    // The extra one is the dot: "/a/b.txt/" loses its slash, then four characters, leaving "/a/b".
    return view.chopped(extension.size() + 1).toString();
}

namespace {

bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/');
}

} // namespace

qint64 ScannedFile::stored(const std::optional<QDateTime>& date)
{
    // Absent and invalid dates get separate markers, so that dateFrom can give back the same
    // distinction.
    if (!date)
        return kAbsentDate;
    if (!date->isValid())
        return kInvalidDate;
    return date->toMSecsSinceEpoch();
}

std::optional<QDateTime> ScannedFile::dateFrom(qint64 stored)
{
    if (stored == kAbsentDate)
        return std::nullopt;
    if (stored == kInvalidDate)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(stored, Qt::UTC);
}

ScannedFile::ScannedFile(const QString& path, qint64 sizeBytes_, FileCategory category_,
                         const std::optional<QDateTime>& created_, const std::optional<QDateTime>& modified_,
                         QString root_, QString parentPath_, bool isPackage_)
    : sizeBytes(sizeBytes_)
    , category(category_)
    , isPackage(isPackage_)
    , root(std::move(root_))
    , m_created(stored(created_))
    , m_modified(stored(modified_))
    , m_parentPath(std::move(parentPath_))
    , m_tail(path)
{
    if (m_parentPath.isEmpty() || !path.startsWith(m_parentPath))
        return;
    const bool separator = !m_parentPath.endsWith(u'/');
    const qsizetype start = m_parentPath.size() + qsizetype(separator);
    // Sharing a prefix is not enough: "/data/ab.txt" starts with "/data/a" but does not lie in it.
    // Returning early leaves the full path in m_tail.
    if (separator && (path.size() <= m_parentPath.size() || path[m_parentPath.size()] != u'/'))
        return;
    QString name = path.mid(start);
    if (!isPlainName(name))
        return;
    m_tail = std::move(name);
    m_whole = false;
}

ScannedFile ScannedFile::inFolder(QString parentPath, QString name, qint64 sizeBytes, FileCategory category,
                                  const std::optional<QDateTime>& created, const std::optional<QDateTime>& modified,
                                  QString root, bool isPackage)
{
    Q_ASSERT(isPlainName(name));
    ScannedFile file;
    file.sizeBytes = sizeBytes;
    file.category = category;
    file.isPackage = isPackage;
    file.m_created = stored(created);
    file.m_modified = stored(modified);
    file.root = std::move(root);
    file.m_parentPath = std::move(parentPath);
    file.m_tail = std::move(name);
    // With no parent folder the file sits at the root, so "a.txt" is kept whole as "/a.txt".
    file.m_whole = file.m_parentPath.isEmpty();
    if (file.m_whole)
        file.m_tail.prepend(u'/');
    return file;
}

QString ScannedFile::path() const
{
    if (m_whole)
        return m_tail;
    const bool separator = !m_parentPath.endsWith(u'/');
    // The buffer starts uninitialised, so its size must equal what is copied: "/data" and "a.txt"
    // need 5 + 1 + 5 = 11 characters, and a parent of "/" needs no separator.
    QString out(m_parentPath.size() + qsizetype(separator) + m_tail.size(), Qt::Uninitialized);
    QChar* at = std::copy(m_parentPath.cbegin(), m_parentPath.cend(), out.data());
    if (separator)
        *at++ = u'/';
    std::copy(m_tail.cbegin(), m_tail.cend(), at);
    return out;
}

QString ScannedFile::name() const
{
    return m_whole ? lastPathComponent(m_tail) : m_tail;
}

size_t qHash(const ScannedFile& file, size_t seed)
{
    return qHashMulti(seed, file.path(), file.sizeBytes, int(file.category), file.m_created, file.m_modified, file.root,
                      file.parentPath(), file.isPackage);
}

qint64 ScanResult::totalBytes() const
{
    qint64 total = 0;
    for (const ScannedFile& file : files)
        total += file.sizeBytes;
    return total;
}

std::optional<double> ScanProgress::fraction() const
{
    // Without a known total there is no fraction, which also avoids dividing by zero. Work beyond
    // the total, such as 12 of 10 units, is capped at 1.0.
    if (totalUnits <= 0)
        return std::nullopt;
    return std::min(1.0, double(completedUnits) / double(totalUnits));
}

} // namespace velmora
