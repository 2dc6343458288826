/*
 * Mounts a size-limited tmpfs for the object's lifetime and fills it up with one filler file,
 * which can be cut back or deleted to get room again.
 */
#include "Support/SmallDisk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace velmora::test {

namespace {

constexpr auto kFillerName = ".filler";
constexpr qsizetype kFillChunk = 4096;

} // namespace

SmallDisk::SmallDisk(const QString& folder, qint64 bytes) : m_folder(folder)
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes);
    m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallDisk::~SmallDisk()
{
    // Only a mount made here is undone. MNT_DETACH takes it out of the tree even while files on it
    // are still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

void SmallDisk::fill(qint64 leaveFree) const
{
    const QByteArray path = QFile::encodeName(m_folder + u'/' + QLatin1String(kFillerName));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // Whole chunks first, then single bytes: not one byte more fits after.
    const QByteArray chunk(kFillChunk, 'f');
    while (::write(fd, chunk.constData(), size_t(chunk.size())) > 0) {
    }
    while (::write(fd, "f", 1) > 0) {
    }
    if (leaveFree > 0) {
        const off_t size = ::lseek(fd, 0, SEEK_END);
        // A filler of 65536 bytes with leaveFree 4096 is cut to 61440; a leaveFree as large as the
        // filler or larger cuts it to 0.
        [[maybe_unused]] const int cut = ::ftruncate(fd, size > leaveFree ? size - leaveFree : 0);
    }
    ::close(fd);
}

void SmallDisk::empty() const
{
    ::unlink(QFile::encodeName(m_folder + u'/' + QLatin1String(kFillerName)).constData());
}

} // namespace velmora::test
