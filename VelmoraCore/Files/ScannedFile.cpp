#include "Files/ScannedFile.h"

#include <QHashFunctions>

#include <algorithm>
#include <limits>

namespace velmora {

QString lastPathComponent(const QString& path)
{
    QStringView view(path);
    while (view.size() > 1 && view.endsWith(u'/'))
        view.chop(1);
    const qsizetype slash = view.lastIndexOf(u'/');
    if (slash < 0 || view.size() == 1)
        return view.toString();
    return view.mid(slash + 1).toString();
}

QString pathExtension(const QString& path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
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
    return view.chopped(extension.size() + 1).toString();
}

namespace {

// The name of a file is the tail of its path. A scan holds hundreds of
// thousands of files, so the name shares the path's buffer (a Qt 6 string may
// start inside its block, as after erasing its front) instead of a copy of
// its own. The tail ends where the path ends, so it stays NUL-terminated;
// changing either string detaches it as usual.
QString nameOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (path.data_ptr().d == nullptr || path.size() < 2 || slash < 0 || slash == path.size() - 1)
        return lastPathComponent(path);
    QString::DataPointer tail = path.data_ptr(); // takes a reference on the block
    tail.ptr += slash + 1;
    tail.size -= slash + 1;
    return QString(std::move(tail));
}

} // namespace

ScannedFile::ScannedFile(QString path_, qint64 sizeBytes_, FileCategory category_, std::optional<QDateTime> created_,
                         std::optional<QDateTime> modified_, QString root_, QString parentPath_, bool isPackage_)
    : path(std::move(path_))
    , name(nameOf(path))
    , sizeBytes(sizeBytes_)
    , category(category_)
    , isPackage(isPackage_)
    , created(std::move(created_))
    , modified(std::move(modified_))
    , root(std::move(root_))
    , parentPath(std::move(parentPath_))
{
}

size_t qHash(const ScannedFile& file, size_t seed)
{
    const auto date = [](const std::optional<QDateTime>& value) {
        return value ? value->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    return qHashMulti(seed, file.path, file.name, file.sizeBytes, int(file.category), date(file.created),
                      date(file.modified), file.root, file.parentPath, file.isPackage);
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
    if (totalUnits <= 0)
        return std::nullopt;
    return std::min(1.0, double(completedUnits) / double(totalUnits));
}

} // namespace velmora
