#include "Organizer/FileHasher.h"

#include "Platform/NativeName.h"
#include "Store/ToolError.h"

#include <QFile>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr qint64 kChunkBytes = 1 << 20;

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

[[noreturn]] void throwDigestFailure()
{
    throw ToolError::ioError(QStringLiteral("SHA-256 could not be computed"));
}

} // namespace

void FileDigest::ContextDeleter::operator()(evp_md_ctx_st* context) const
{
    EVP_MD_CTX_free(context);
}

FileDigest::FileDigest() : m_context(EVP_MD_CTX_new())
{
    if (!m_context || EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) != 1)
        throwDigestFailure();
}

FileDigest::~FileDigest() = default;
FileDigest::FileDigest(FileDigest&&) noexcept = default;
FileDigest& FileDigest::operator=(FileDigest&&) noexcept = default;

QString FileDigest::hex() const
{
    // Finishing a copy leaves this digest open for more bytes.
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> copy(EVP_MD_CTX_new());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), m_context.get()) != 1
        || EVP_DigestFinal_ex(copy.get(), digest, &length) != 1)
        throwDigestFailure();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

HashingFile::HashingFile(const QString& path) : m_path(path)
{
    m_fd.reset(openForHashing(NativeName::encode(path)));
    if (!m_fd.isOpen())
        throw ToolError::permissionDenied(path);
    struct stat info {};
    if (::fstat(m_fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw ToolError::permissionDenied(path);
    m_size = qint64(info.st_size);
    m_identity = FileIdentity{info.st_dev, info.st_ino, info.st_nlink};
}

bool HashingFile::update(FileDigest& digest, std::optional<qint64> end) const
{
    // With an end, the size seen at the open bounds the reading, which spares
    // small files a second read only to find their end; without one, the
    // file is read to its actual end.
    const qint64 stop = end ? std::min(*end, m_size) : std::numeric_limits<qint64>::max();
    char* buffer = readBuffer();
    while (digest.m_offset < stop) {
        const size_t want = size_t(std::min(stop - digest.m_offset, kChunkBytes));
        const ssize_t got = ::pread(m_fd.get(), buffer, want, off_t(digest.m_offset));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw ToolError::ioError(QStringLiteral("%1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (got == 0)
            return true;
        if (EVP_DigestUpdate(digest.m_context.get(), buffer, size_t(got)) != 1)
            throwDigestFailure();
        digest.m_offset += got;
    }
    // Stopped at `end`: the file ends there too when it is no longer than that.
    return digest.m_offset >= m_size;
}

QString HashingFile::sha256(std::optional<qint64> limit) const
{
    FileDigest digest;
    update(digest, limit ? std::optional(std::max<qint64>(0, *limit)) : std::nullopt);
    return digest.hex();
}

} // namespace velmora
