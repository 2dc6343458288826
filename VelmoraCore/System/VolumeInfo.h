#pragma once

#include <QString>

namespace velmora {

// One mounted volume with its space.
struct VolumeInfo {
    QString name; // file-system label, else the mount folder's name ("/" for the root)
    QString path; // the mount point
    qint64 total = 0;
    qint64 free = 0; // available to an ordinary user
    bool isInternal = false;

    QString id() const { return path; }
    bool operator==(const VolumeInfo&) const = default;
};

} // namespace velmora
