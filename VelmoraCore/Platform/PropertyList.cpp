#include "Platform/PropertyList.h"

#include "Platform/PropertyListFormats.h"
#include "Platform/UniqueFd.h"
#include "Store/FileErrorMapper.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

PropertyListError::PropertyListError(QString reason) : m_reason(std::move(reason)) {}

QString PropertyListError::errorDescription() const
{
    return L("Damaged property list: %@", {m_reason});
}

const char* PropertyListError::what() const noexcept
{
    if (m_what.isEmpty())
        m_what = errorDescription().toUtf8();
    return m_what.constData();
}

namespace PropertyList {

namespace {

const QByteArray kBinaryMagic = QByteArrayLiteral("bplist");
const QByteArray kBinaryVersion = QByteArrayLiteral("bplist00");

bool looksLikeXml(const QByteArray& data)
{
    // UTF-16 documents start with a byte-order mark; UTF-8 ones may.
    if (data.startsWith("\xFE\xFF") || data.startsWith("\xFF\xFE"))
        return true;
    qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return i < data.size() && data[i] == '<';
}

} // namespace

QVariant parse(const QByteArray& data)
{
    if (data.startsWith(kBinaryMagic)) {
        if (!data.startsWith(kBinaryVersion))
            throw PropertyListError(QStringLiteral("unsupported binary property list version"));
        return detail::parseBinaryPropertyList(data);
    }
    if (looksLikeXml(data))
        return detail::parseXmlPropertyList(data);
    throw PropertyListError(QStringLiteral("not an XML or binary property list"));
}

QVariant readFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps a FIFO in place of the file from blocking the open;
    // only regular files are read.
    const UniqueFd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.isOpen())
        throw FileErrorMapper::mapPOSIX(errno, path);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throw FileErrorMapper::mapPOSIX(errno, path);
    if (S_ISDIR(info.st_mode))
        throw ToolError::isADirectory(path);
    if (!S_ISREG(info.st_mode))
        throw PropertyListError(QStringLiteral("not a regular file"));
    if (info.st_size > maxFileBytes)
        throw ToolError::fileTooLarge(path, info.st_size, maxFileBytes);

    QByteArray data(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < data.size()) {
        const ssize_t got = ::read(fd.get(), data.data() + filled, size_t(data.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw FileErrorMapper::mapPOSIX(errno, path);
        if (got == 0)
            break; // the file shrank while being read
        filled += got;
    }
    data.truncate(filled);
    return parse(data);
}

} // namespace PropertyList

} // namespace velmora
