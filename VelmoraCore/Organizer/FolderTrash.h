#pragma once

#include "Organizer/OpenFolders.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace velmora {

class FileTrashing;

// The one way every tool moves an item to the Trash: the item's folder is
// opened below the tool's own allowed root one component at a time, never
// following a symbolic link and never leaving the root's mount
// (OpenFolders), the item is looked at once more through that folder right
// before the move, and the Trash takes the entry from that folder
// (FileTrashing::trashEntry). A folder on the way swapped for a link or
// covered by a mount after the tool's checks, or an item that became a link,
// a mount point or another file, is refused with its reason and nothing
// outside the root is touched. Holds the folders of one operation open;
// one operation, one thread.
class FolderTrash {
public:
    // Why an item stays where it is.
    enum class Refusal {
        gone,         // nothing stands at its path any more
        symbolicLink, // it, or a folder on its way, is a symbolic link now
        mountPoint,   // it, or a folder on its way, is the top of another mount now
        otherFile,    // another file stands at its path than the one checked
    };

    // A file as the tool's checks saw it.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity&) const = default;
    };

    // What the item must still be when it goes.
    struct Expected {
        std::optional<Identity> identity; // the file the checks looked at
        bool linkAllowed = false;         // listed as a symbolic link: the link itself goes
    };

    // `trasher` must not be null.
    explicit FolderTrash(std::shared_ptr<const FileTrashing> trasher);

    // The entry at `path` as lstat(2) sees it; nothing when there is none.
    static std::optional<Identity> identityOf(const QString& path);

    // Moves `path` (absolute, in normalised form, strictly inside `root`) to
    // the Trash: nothing when it went, the refusal when it stays. `root` is
    // opened as given; everything below it is not followed. `beforeChange`
    // runs after the last look, right before the move (for tests). Throws
    // PlatformError when a folder cannot be opened for another reason, and
    // what the trasher throws.
    std::optional<Refusal> trash(const QString& root, const QString& path, const Expected& expected,
                                 const std::function<void()>& beforeChange = {});

    // The refusal as a skip reason the screens show, translated.
    static QString reasonText(Refusal refusal);

private:
    // Why the folder `folder` below `root` could not be opened with `code`;
    // nothing when the code is no refusal.
    static std::optional<Refusal> refusalOnTheWay(const QString& root, const QString& folder, int code);

    std::shared_ptr<const FileTrashing> m_trasher;
    OpenFolders m_folders;
};

} // namespace velmora
