#pragma once

#include "Platform/UniqueFd.h"

#include <QString>

#include <openssl/sha.h>

#include <optional>
#include <sys/types.h>

namespace velmora {

// Which file on disk a path reaches: equal identities are one file (hard
// links, or the same file reached twice).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    nlink_t links = 0; // names the file has on its file system

    bool sameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};

// The state of a file's contents at one look. Every write, truncation,
// new or removed name and attribute change moves the change time, so a file
// whose version is unchanged still holds what was read from it.
struct FileVersion {
    qint64 size = 0;
    qint64 changed = 0; // status change time, nanoseconds since the epoch

    bool operator==(const FileVersion&) const = default;
};

// A SHA-256 over the leading bytes of one file that can be carried on
// later, so a whole-file hash need not read the leading bytes again.
// Movable, not copyable.
class FileDigest {
public:
    FileDigest();
    ~FileDigest();
    FileDigest(FileDigest&&) noexcept;
    FileDigest& operator=(FileDigest&&) noexcept;

    // Bytes hashed so far, from the start of the file.
    qint64 bytesHashed() const { return m_offset; }
    // The hash of those bytes as 64 lower-case hexadecimal characters; the
    // digest can still be carried on afterwards.
    QString hex() const;

private:
    friend class HashingFile;
    // The digest's state, held in place: no allocation per file.
    SHA256_CTX m_context;
    qint64 m_offset = 0;
};

// One regular file opened for hashing. The file is opened without following
// a final symbolic link, without blocking (a FIFO or device never stalls the
// caller; they are refused after the open) and, where the caller may, without
// updating its access time, so that hashing does not make a file look
// recently used. Not copyable; one thread at a time.
class HashingFile {
public:
    // Throws ToolError::permissionDenied(path) when the path cannot be opened
    // or is not a regular file.
    explicit HashingFile(const QString& path);
    HashingFile(const HashingFile&) = delete;
    HashingFile& operator=(const HashingFile&) = delete;

    const FileIdentity& identity() const { return m_identity; }
    // The size when opened.
    qint64 size() const { return m_version.size; }
    // The file's version when opened.
    const FileVersion& version() const { return m_version; }
    // Whether the open file is still at the version it was opened at, so
    // that what was hashed is what it holds; false when that cannot be told.
    bool unchangedSinceOpen() const;

    // SHA-256 of the first `limit` bytes (the whole file when absent) as 64
    // lower-case hexadecimal characters. Throws ToolError::ioError on a
    // read error.
    QString sha256(std::optional<qint64> limit = std::nullopt) const;

    // Feeds `digest` from where it stopped up to byte `end` of the file (the
    // end of the file when absent), reading at most 128 KiB at a time. Returns
    // whether the end of the file was reached. Throws ToolError::ioError.
    bool update(FileDigest& digest, std::optional<qint64> end = std::nullopt) const;

    // A quick 64-bit hash (not a cryptographic one) of the first `bytes`
    // bytes, at most 128 KiB, or of the whole file when it is shorter: files
    // whose prints differ differ in those bytes. Throws ToolError::ioError.
    quint64 leadingPrint(qint64 bytes) const;

private:
    QString m_path;
    // Only read: a failing close changes nothing.
    UniqueFd m_fd;
    FileVersion m_version;
    FileIdentity m_identity;
};

} // namespace velmora
