#pragma once

#include <QString>

namespace velmora::test {

// A small tmpfs of its own mounted on a folder, for the cases of a full disk.
// Mounting needs root; mounted() says whether it worked (skip the test with
// its reason otherwise). Unmounted again when it ends.
class SmallDisk {
public:
    // Mounts a tmpfs of `bytes` on `folder`, made when missing.
    SmallDisk(const QString& folder, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const QString& path() const { return m_folder; }

    // Fills the disk with a file of its own until no byte more fits, then
    // gives `leaveFree` bytes back (whole pages, as tmpfs counts them).
    void fill(qint64 leaveFree = 0) const;
    // Removes what fill() wrote.
    void empty() const;

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace velmora::test
