#include "Organizer/FileHasher.h"

#include "Store/ToolError.h"

#include <QFile>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr qint64 kChunkBytes = 1 << 20;

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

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

QString hexOf(const unsigned char* bytes, unsigned length)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), int(length)).toHex());
}

[[noreturn]] void throwOpenSslFailure(const QString& path)
{
    throw ToolError::ioError(QStringLiteral("SHA-256 failed for %1").arg(path));
}

} // namespace

HashingFile::HashingFile(const QString& path) : m_path(path)
{
    m_fd = openForHashing(QFile::encodeName(path));
    if (m_fd < 0)
        throw ToolError::permissionDenied(path);
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        throw ToolError::permissionDenied(path);
    }
    m_size = qint64(info.st_size);
    m_identity = FileIdentity{info.st_dev, info.st_ino, info.st_nlink};
}

HashingFile::~HashingFile()
{
    if (m_fd >= 0)
        ::close(m_fd); // a failing close of a file only read changes nothing
}

QString HashingFile::sha256(std::optional<qint64> limit, bool* wholeFile) const
{
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throwOpenSslFailure(m_path);

    qint64 remaining = limit.value_or(std::numeric_limits<qint64>::max());
    // The buffer need not exceed what will be read; the size from fstat may be
    // stale, so one spare byte lets a grown file still be read to its end.
    const qint64 bufferBytes = std::clamp<qint64>(std::min(remaining, m_size + 1), 1, kChunkBytes);
    std::unique_ptr<char[]> buffer(new char[size_t(bufferBytes)]);
    off_t offset = 0;
    while (remaining > 0) {
        const size_t want = size_t(std::min(remaining, bufferBytes));
        const ssize_t got = ::pread(m_fd, buffer.get(), want, offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw ToolError::ioError(QStringLiteral("%1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (got == 0)
            break;
        if (EVP_DigestUpdate(context.get(), buffer.get(), size_t(got)) != 1)
            throwOpenSslFailure(m_path);
        offset += got;
        remaining -= got;
    }

    if (wholeFile != nullptr)
        *wholeFile = offset >= m_size;

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throwOpenSslFailure(m_path);
    return hexOf(digest, length);
}

} // namespace velmora
