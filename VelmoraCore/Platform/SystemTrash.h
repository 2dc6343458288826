#pragma once

#include "Platform/FileTrashing.h"

namespace velmora {

// The user's Trash as the freedesktop.org Trash specification lays it out:
// items on the file system of $XDG_DATA_HOME go to $XDG_DATA_HOME/Trash,
// items on other mounts to the mount's $topdir/.Trash/$uid (an
// administrator-made sticky folder) or else $topdir/.Trash-$uid. Each item
// gets an info/NAME.trashinfo file with its original path and the deletion
// time. Stateless; safe from any thread.
class SystemTrash final : public FileTrashing {
public:
    // Returns the item's path in the Trash. Throws PlatformError (POSIX
    // domain) when the item is missing, a Trash folder cannot be made or the
    // move fails; nothing is left behind in the Trash then.
    std::optional<QString> trash(const QString& path) const override;
    std::optional<QString> trashEntry(int folder, const QByteArray& name, const QString& path) const override;

    // Whether items in `folder` go to the home Trash: the folder lies on the
    // mount of $XDG_DATA_HOME/Trash. Reads the mount table; never throws.
    static bool isOnHomeTrashMount(const QString& folder);
};

} // namespace velmora
