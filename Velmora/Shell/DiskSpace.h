#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora::app {

// Free and total capacity of one volume, as read once. Absent values mean
// the volume could not be asked.
struct DiskSpace {
    struct Values {
        qint64 free = 0;
        qint64 total = 0;
        bool operator==(const Values&) const = default;
    };
    std::optional<Values> values;

    // Below this share of free space the home screen warns.
    static constexpr double warningFreeShare = 0.1;

    // The volume that holds the user's home folder.
    static DiskSpace current();
    // The volume that holds `path` (statvfs): free is what an unprivileged
    // user may still write; absent when the query fails.
    static DiskSpace of(const QString& path);

    // Present values, a total of at least one byte, and less than a tenth free.
    bool showsWarning() const;

    bool operator==(const DiskSpace&) const = default;
};

} // namespace velmora::app
