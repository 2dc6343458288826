/*
 * Reads small files such as those in /proc and /sys, lists folders, and splits the text found
 * there. read collects a file up to a limit; readText narrows that to the first line and
 * readInteger to a number. For frequent reads, readAt and readFrom fill a buffer the caller owns
 * instead of allocating. Failed reads give an empty optional, while entries and resolvedLink
 * answer with an empty list or string.
 */
#include "Platform/KernelFile.h"

#include "Platform/UniqueFd.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::KernelFile {

namespace {

bool isDotOrDotDot(const char* name)
{
    return !std::strcmp(name, ".") || !std::strcmp(name, "..");
}

} // namespace

QString under(const QString& root, const QString& path)
{
    // `path` is expected to start with a slash, as none is put in between: "/tmp/root/" and
    // "/proc/stat" give "/tmp/root/proc/stat".
    if (root.isEmpty() || root == QLatin1String("/"))
        return path;
    QString base = root;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + path;
}

std::optional<QByteArray> read(const QString& path, qint64 limit)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait for one.
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.isOpen())
        return std::nullopt;
    QByteArray bytes;
    char buffer[8192];
    while (bytes.size() < limit) {
        // Never asks beyond the limit: with 10000 the first request is for 8192 bytes and, if that
        // is filled, the next for 1808. Reaching the limit is no error, so the caller cannot tell
        // a cut file from a whole one.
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

std::optional<qsizetype> readFrom(int file, char* buffer, qsizetype size)
{
    // One read: kernel files fill it as far as they can, so asking again
    // would only cost a call per file to learn the end.
    for (;;) {
        // Reading at offset 0 leaves the descriptor's position alone, so a file kept open can be
        // read afresh each time. No terminating zero is added; only the returned count of bytes is
        // valid.
        const ssize_t got = ::pread(file, buffer, size_t(size), 0);
        if (got >= 0)
            return qsizetype(got);
        if (errno != EINTR)
            return std::nullopt;
    }
}

std::optional<qsizetype> readAt(int folder, const char* name, char* buffer, qsizetype size)
{
    const UniqueFd fd(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.isOpen())
        return std::nullopt;
    return readFrom(fd.get(), buffer, size);
}

std::optional<QString> readText(const QString& path, qint64 limit)
{
    const std::optional<QByteArray> bytes = read(path, limit);
    if (!bytes)
        return std::nullopt;
    // An empty file gives an empty string, not an absent value.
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
    // The whole first line must be a number: "42" is accepted, "42 kB" is not.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString resolvedLink(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return {};
    // A link whose target does not exist also gives an empty string, the same answer as for a path
    // that is no link.
    return info.canonicalFilePath();
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view nextField(std::string_view& text)
{
    // Takes a field off the front of the caller's view: " cpu 12" yields "cpu" and leaves " 12".
    // An empty result means no field is left. The field points into the caller's text, which must
    // outlive it.
    size_t start = 0;
    while (start < text.size() && isSpace(text[start]))
        ++start;
    size_t end = start;
    while (end < text.size() && !isSpace(text[end]))
        ++end;
    const std::string_view field = text.substr(start, end - start);
    text.remove_prefix(end);
    return field;
}

QStringList entries(const QString& path)
{
    // readdir rather than QDir: QDir builds a file information object per
    // entry, which the readers that list /proc and /sys every tick pay for.
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(QFile::encodeName(path).constData()), ::closedir);
    QStringList names;
    if (!folder)
        return names;
    while (const dirent* entry = ::readdir(folder.get())) {
        if (isDotOrDotDot(entry->d_name))
            continue;
        names.append(QFile::decodeName(entry->d_name));
    }
    // readdir promises no order. Sorting is by character, so "cpu10" comes before "cpu2".
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace velmora::KernelFile
