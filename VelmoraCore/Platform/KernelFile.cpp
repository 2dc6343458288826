#include "Platform/KernelFile.h"

#include "Platform/UniqueFd.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::KernelFile {

QString under(const QString& root, const QString& path)
{
    if (root.isEmpty() || root == QLatin1String("/"))
        return path;
    QString base = root;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + path;
}

std::optional<QByteArray> read(const QString& path, qint64 limit)
{
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.isOpen())
        return std::nullopt;
    QByteArray bytes;
    char buffer[8192];
    while (bytes.size() < limit) {
        const ssize_t want = static_cast<ssize_t>(std::min<qint64>(sizeof buffer, limit - bytes.size()));
        const ssize_t got = ::read(fd.get(), buffer, want);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

std::optional<QString> readText(const QString& path, qint64 limit)
{
    const std::optional<QByteArray> bytes = read(path, limit);
    if (!bytes)
        return std::nullopt;
    const qsizetype newline = bytes->indexOf('\n');
    return QString::fromUtf8(newline < 0 ? *bytes : bytes->left(newline)).trimmed();
}

std::optional<qint64> readInteger(const QString& path)
{
    const std::optional<QString> text = readText(path, 256);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString resolvedLink(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return {};
    return info.canonicalFilePath();
}

QStringList entries(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace velmora::KernelFile
