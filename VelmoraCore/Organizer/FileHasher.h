#pragma once

#include <QString>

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
    ~HashingFile();
    HashingFile(const HashingFile&) = delete;
    HashingFile& operator=(const HashingFile&) = delete;

    const FileIdentity& identity() const { return m_identity; }

    // SHA-256 of the first `limit` bytes (the whole file when absent) as 64
    // lower-case hexadecimal characters. Reads from the start in chunks of
    // at most 1 MiB. `wholeFile`, when given, tells whether the bytes hashed
    // reached the end of the file as it was when opened. Throws
    // ToolError::ioError on a read error.
    QString sha256(std::optional<qint64> limit = std::nullopt, bool* wholeFile = nullptr) const;

private:
    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
    FileIdentity m_identity;
};

} // namespace velmora
