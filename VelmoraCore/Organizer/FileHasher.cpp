// SHA-256 through OpenSSL's digest functions of its own (SHA256_Init and
// the rest), which OpenSSL 3 marks as deprecated in favour of its EVP
// interface. They are the same implementation (with the processor's SHA
// instructions) without the EVP set-up: the first EVP digest of a process
// loads OpenSSL's provider machinery, about 2 MB, more than the duplicate
// finder needs for 10,000 files, and every EVP digest allocates its state.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "Organizer/FileHasher.h"

#include "Platform/NativeName.h"
#include "Store/FailureReason.h"
#include "Store/ToolError.h"

#include <QFile>

#include <openssl/sha.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// Large enough that system calls cost little beside hashing, small enough
// that the buffers of the hashing threads stay a small share of a finder's
// memory (the files read are mostly far smaller than this anyway).
constexpr qint64 kChunkBytes = 128 << 10;

int openForHashing(const QByteArray& path)
{
    constexpr int baseFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd;
    do {
        fd = ::open(path.constData(), baseFlags | O_NOATIME);
    } while (fd < 0 && errno == EINTR);
    // O_NOATIME is allowed only to the file's owner (or a privileged caller).
    if (fd < 0 && errno == EPERM) {
        do {
            fd = ::open(path.constData(), baseFlags);
        } while (fd < 0 && errno == EINTR);
    }
    return fd;
}

// One read buffer per hashing thread, made on its first hash and kept.
char* readBuffer()
{
    thread_local std::unique_ptr<char[]> buffer(new char[size_t(kChunkBytes)]);
    return buffer.get();
}

FileVersion versionOf(const struct stat& info)
{
    return FileVersion{qint64(info.st_size), qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

[[noreturn]] void throwDigestFailure()
{
    throw ToolError::ioError(QStringLiteral("SHA-256 could not be computed"));
}

// A quick 64-bit print of a buffer, four independent multiply-and-rotate
// lanes over its 8-byte words: a fraction of the time a keyed string hash
// (SipHash, as Qt's is on a processor baseline without AES) takes for a page,
// and good enough to tell pages apart, which is all it is used for.
quint64 quickPrint(const char* data, size_t size)
{
    constexpr quint64 kMultiplier = 0x9e3779b97f4a7c15ull;
    const auto mix = [](quint64 lane, quint64 word) { return std::rotl((lane ^ word) * kMultiplier, 31); };
    const auto wordAt = [data](size_t at) {
        quint64 word;
        std::memcpy(&word, data + at, sizeof word);
        return word;
    };
    quint64 lanes[4] = {1, 2, 3, 4};
    size_t at = 0;
    for (; at + 32 <= size; at += 32) {
        for (size_t lane = 0; lane < 4; ++lane)
            lanes[lane] = mix(lanes[lane], wordAt(at + 8 * lane));
    }
    for (; at + 8 <= size; at += 8)
        lanes[0] = mix(lanes[0], wordAt(at));
    quint64 last = 0;
    std::memcpy(&last, data + at, size - at);
    lanes[1] = mix(lanes[1], last);
    quint64 print = size;
    for (const quint64 lane : lanes)
        print = mix(print, lane);
    return print ^ (print >> 29);
}

// Reads up to `size` bytes at `offset` of the open file, again when a
// signal interrupts; 0 at its end. Throws ToolError::ioError naming `path`.
size_t readAt(int fd, char* buffer, size_t size, qint64 offset, const QString& path)
{
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, size, off_t(offset));
        if (got >= 0)
            return size_t(got);
        if (errno != EINTR)
            throw ToolError::ioError(QStringLiteral("%1: %2").arg(path, reasonOfErrnoText(errno, path + u':')));
    }
}

} // namespace

FileDigest::FileDigest()
{
    if (SHA256_Init(&m_context) != 1)
        throwDigestFailure();
}

FileDigest::~FileDigest() = default;
FileDigest::FileDigest(FileDigest&&) noexcept = default;
FileDigest& FileDigest::operator=(FileDigest&&) noexcept = default;

QString FileDigest::hex() const
{
    // Finishing a copy leaves this digest open for more bytes.
    SHA256_CTX copy = m_context;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    if (SHA256_Final(digest, &copy) != 1)
        throwDigestFailure();
    static constexpr char kDigits[] = "0123456789abcdef";
    QString out(2 * SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    QChar* at = out.data();
    for (const unsigned char byte : digest) {
        *at++ = QLatin1Char(kDigits[byte >> 4]);
        *at++ = QLatin1Char(kDigits[byte & 0xf]);
    }
    return out;
}

HashingFile::HashingFile(const QString& path) : m_path(path)
{
    m_fd.reset(openForHashing(NativeName::encode(path)));
    if (!m_fd.isOpen())
        throw ToolError::permissionDenied(path);
    struct stat info {};
    if (::fstat(m_fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw ToolError::permissionDenied(path);
    m_version = versionOf(info);
    m_identity = FileIdentity{info.st_dev, info.st_ino, info.st_nlink};
}

bool HashingFile::unchangedSinceOpen() const
{
    struct stat info {};
    return ::fstat(m_fd.get(), &info) == 0 && versionOf(info) == m_version;
}

bool HashingFile::update(FileDigest& digest, std::optional<qint64> end) const
{
    // With an end, the size seen at the open bounds the reading, which spares
    // small files a second read only to find their end; without one, the
    // file is read to its actual end.
    const qint64 stop = end ? std::min(*end, m_version.size) : std::numeric_limits<qint64>::max();
    char* buffer = readBuffer();
    while (digest.m_offset < stop) {
        const size_t want = size_t(std::min(stop - digest.m_offset, kChunkBytes));
        const size_t got = readAt(m_fd.get(), buffer, want, digest.m_offset, m_path);
        if (got == 0)
            return true;
        if (SHA256_Update(&digest.m_context, buffer, got) != 1)
            throwDigestFailure();
        digest.m_offset += qint64(got);
    }
    // Stopped at `end`: the file ends there too when it is no longer than that.
    return digest.m_offset >= m_version.size;
}

quint64 HashingFile::leadingPrint(qint64 bytes) const
{
    char* buffer = readBuffer();
    const qint64 want = std::clamp<qint64>(std::min(bytes, m_version.size), 0, kChunkBytes);
    qint64 have = 0;
    while (have < want) {
        const size_t got = readAt(m_fd.get(), buffer + have, size_t(want - have), have, m_path);
        if (got == 0)
            break;
        have += qint64(got);
    }
    return quickPrint(buffer, size_t(have));
}

QString HashingFile::sha256(std::optional<qint64> limit) const
{
    FileDigest digest;
    update(digest, limit ? std::optional(std::max<qint64>(0, *limit)) : std::nullopt);
    return digest.hex();
}

} // namespace velmora
