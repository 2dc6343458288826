#pragma once

#include <QString>
#include <QStringList>

namespace velmora::test {

// A fresh folder on /dev/shm (tmpfs), another file system than the test
// folders', for moves across file systems. Removed again when it ends.
class SharedMemoryFolder {
public:
    SharedMemoryFolder();
    ~SharedMemoryFolder();
    SharedMemoryFolder(const SharedMemoryFolder&) = delete;
    SharedMemoryFolder& operator=(const SharedMemoryFolder&) = delete;

    const QString& path() const { return m_path; }
    QString file(const QString& name) const { return m_path + u'/' + name; }
    // The names in the folder itself, hidden ones included.
    QStringList entries() const;

private:
    QString m_path;
};

} // namespace velmora::test
