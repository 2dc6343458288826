#pragma once

#include "Cleaning/TempFileCleaner.h"
#include "Platform/FileTrashing.h"
#include "Store/DiagnosticsLog.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <mutex>

namespace velmora::test {

inline constexpr qint64 kDay = 86'400;

// Sets the modification time of `path` (links not followed) to `now` minus
// `ageSeconds`, in whole seconds.
inline void setAge(const QString& path, const QDateTime& now, qint64 ageSeconds)
{
    const timespec times[2] = {{now.toSecsSinceEpoch() - ageSeconds, 0}, {now.toSecsSinceEpoch() - ageSeconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

// A trasher that records the paths it is given and moves nothing; fails for
// the paths in `failing`.
class RecordingTrash final : public FileTrashing {
public:
    QStringList failing;

    std::optional<QString> trash(const QString& path) const override
    {
        std::lock_guard lock(m_mutex);
        m_trashed.append(path);
        if (failing.contains(path))
            throw std::system_error(EACCES, std::generic_category());
        return std::nullopt;
    }
    QStringList trashed() const
    {
        std::lock_guard lock(m_mutex);
        return m_trashed;
    }

private:
    mutable std::mutex m_mutex;
    mutable QStringList m_trashed;
};

inline TempFileCleaner makeCleaner(const QStringList& roots, const QString& home, DiagnosticsLog& log,
                                   std::shared_ptr<const FileTrashing> trash,
                                   TempFileCleaner::Options options = {},
                                   std::optional<QStringList> protectedPaths = std::nullopt)
{
    return TempFileCleaner(DirectoryAuthorizer(roots), options, home, std::move(protectedPaths), std::move(trash),
                           log);
}

} // namespace velmora::test
