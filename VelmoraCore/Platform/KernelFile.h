#pragma once

#include <QByteArray>
#include <QString>

#include <charconv>
#include <optional>
#include <string_view>

namespace velmora::KernelFile {

// Kernel files (/proc, /sys) report no size, so they are read to their end,
// never past `limit` bytes.
inline constexpr qint64 defaultLimit = 64 * 1024;

// `path` (absolute, "/proc/stat") under `root` (a folder, "/" for this
// machine): readers take a root so that tests run on copied trees.
QString under(const QString& root, const QString& path);

// The bytes of the file, at most `limit`; absent when it cannot be opened or
// read. Never throws; safe from any thread.
std::optional<QByteArray> read(const QString& path, qint64 limit = defaultLimit);

// Reads the file `name` (relative) in the open folder `folder` into
// `buffer`, at most `size` bytes: the count read, absent when it cannot be
// opened or read. For readers that go through many small files each tick
// without building paths or allocating. Never throws; safe from any thread.
std::optional<qsizetype> readAt(int folder, const char* name, char* buffer, qsizetype size);

// Reads the open file `file` from its start into `buffer` with one read of
// at most `size` bytes (a kernel file gives all it has, up to that): the
// count read, absent on an error. A kernel file kept open gives
// its current contents on each such read; one whose process or device has
// gone fails. Never throws; safe from any thread.
std::optional<qsizetype> readFrom(int file, char* buffer, qsizetype size);

// The file's first line, trimmed; absent when unreadable.
std::optional<QString> readText(const QString& path, qint64 limit = 4096);

// The file's text as a decimal integer (sysfs attributes such as
// "1800000\n"); absent when unreadable or not a number.
std::optional<qint64> readInteger(const QString& path);

// Where the symbolic link at `path` points, resolved to an absolute,
// canonical path; empty when it is no link or cannot be resolved.
QString resolvedLink(const QString& path);

// Names in the folder `path` (no "." and ".."), in name order; empty when it
// cannot be listed.
QStringList entries(const QString& path);

// Reading kernel text in place, without allocating, for readers that run
// every tick. Fields are separated by whitespace of the C locale.
inline bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trimmed(std::string_view text);

// The next field of `text`, which is advanced past it; empty when none is
// left.
std::string_view nextField(std::string_view& text);

// The whole of `text` as a decimal number; absent when it holds anything
// else.
template <typename T>
std::optional<T> number(std::string_view text)
{
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty())
        return std::nullopt;
    return value;
}

} // namespace velmora::KernelFile
