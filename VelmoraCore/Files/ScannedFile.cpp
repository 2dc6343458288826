#include "Files/ScannedFile.h"

#include <algorithm>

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
    if (dot <= 0 || name == u"/")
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

ScannedFile::ScannedFile(QString path_, qint64 sizeBytes_, FileCategory category_, std::optional<QDateTime> created_,
                         std::optional<QDateTime> modified_, QString root_, QString parentPath_, bool isPackage_)
    : path(std::move(path_))
    , name(lastPathComponent(path))
    , sizeBytes(sizeBytes_)
    , category(category_)
    , created(std::move(created_))
    , modified(std::move(modified_))
    , root(std::move(root_))
    , parentPath(std::move(parentPath_))
    , isPackage(isPackage_)
{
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
