#pragma once

#include "Platform/NativeName.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A point in time as the file system keeps it (nanoseconds since the epoch).
using FileTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// The same moment in UTC, to the millisecond.
QDateTime toDateTime(FileTime time);

enum class EntryType : std::uint8_t { directory, regular, symlink, other };

// What one metadata call (statx without following links) says of an entry.
struct EntryInfo {
    EntryType type = EntryType::other;
    qint64 size = 0;
    // Space taken on disk: st_blocks * 512.
    qint64 allocatedBytes = 0;
    // Absent when the file system keeps no creation time.
    std::optional<FileTime> created;
    FileTime modified{};
    FileTime accessed{};
    std::uint64_t device = 0; // as stat(2) gives it (st_dev)
    std::uint64_t inode = 0;
    std::uint64_t linkCount = 0;
    // The kernel's id of the mount the entry lies on (a mount point's is the
    // mounted one's), as MountInfo::mountIdOf answers; absent when the
    // kernel does not say.
    std::optional<std::uint64_t> mountId;
};

// One entry met by the walk. `path` and `name` are the native (UTF-8) bytes
// and point into the walker's buffers: valid only during the callback.
struct TreeEntry : EntryInfo {
    std::string_view path;
    std::string_view name;
    // 0 for the root, 1 for its direct entries.
    int depth = 0;

    QString pathString() const { return NativeName::decode(path); }
    QString nameString() const { return NativeName::decode(name); }
    bool isDirectory() const { return type == EntryType::directory; }
};

enum class WalkAction {
    proceed,      // go on; into a folder's entries when the entry is a folder
    skipChildren, // go on with the next entry, leaving this folder's entries unvisited
    stop,         // end the whole walk
};

// Why an entry could not be read.
enum class WalkFailure {
    openFolder,  // a folder could not be opened (its entries stay unvisited)
    readFolder,  // reading a folder's entries failed part way
    readEntry,   // the metadata of one entry could not be read (it is not visited)
};

// The one depth-first walk of a folder tree: openat + getdents64 + one
// statx(AT_SYMLINK_NOFOLLOW) per entry (none with `typesOnly`, where the
// listing gives the type). Symbolic links are reported as such
// and never followed, also not the root. Each folder is read whole before its
// entries are visited, in the order the file system lists them; the parent
// folders stay open while a subtree is walked, so depth is bounded by the
// process's limit of open files (a folder beyond it is an `openFolder` error).
//
// A callback may throw: the exception ends the walk and leaves through
// `walk`, with every folder it opened closed again.
//
// A value holding its options and callbacks; `walk` may be called from any
// thread, one walk at a time per object.
class TreeWalker {
public:
    // Called for every entry below the root, folders before their contents.
    using Visitor = std::function<WalkAction(const TreeEntry& entry)>;
    // Called after a folder (the root too) is read and before its entries are
    // visited, with the names of all its entries (hidden ones included).
    using ListingHandler = std::function<WalkAction(const TreeEntry& folder, const std::vector<std::string_view>& names)>;
    // Called by `list` with the names of one folder's entries.
    using NamesHandler = std::function<void(const std::vector<std::string_view>& names)>;
    // Called for every entry that cannot be read; the walk goes on.
    using ErrorHandler = std::function<void(std::string_view path, int error, WalkFailure failure)>;

    struct Outcome {
        bool rootOpened = false;
        int rootError = 0; // errno when the root could not be opened as a folder
        bool stopped = false; // a callback or the stop token ended the walk early
    };

    TreeWalker() = default;

    // Names beginning with "." are neither visited nor walked (they still
    // appear in listings).
    TreeWalker& skipHidden(bool skip);
    // Entries carry only their type, taken from the folder's listing, and
    // every other field of EntryInfo at its default: no metadata call per
    // entry (one statx where the file system lists no type). For walks that
    // decide by name and type and read the metadata of the few entries they
    // keep themselves.
    TreeWalker& typesOnly(bool only);
    TreeWalker& onListing(ListingHandler handler);
    TreeWalker& onError(ErrorHandler handler);

    // Walks the entries below `root` (an existing folder, not a link). A root
    // that cannot be opened is reported in the outcome only, not to onError.
    // Checks `stop` before each entry.
    Outcome walk(const QString& root, const Visitor& visit, const std::stop_token& stop = {}) const;
    Outcome walk(std::string_view root, const Visitor& visit, const std::stop_token& stop = {}) const;

    // Reads the names of the entries of the folder `root` (hidden ones
    // included), hands them to `names` and visits none of them.
    static Outcome list(const QString& root, const NamesHandler& names);
    static Outcome list(std::string_view root, const NamesHandler& names);

    // The metadata of one entry, without following a final link; absent with
    // `error` set to errno when it cannot be read.
    static std::optional<EntryInfo> stat(const QString& path, int* error = nullptr);
    static std::optional<EntryInfo> stat(std::string_view path, int* error = nullptr);

private:
    class Run;

    bool m_skipHidden = false;
    bool m_typesOnly = false;
    ListingHandler m_listing;
    ErrorHandler m_error;
};

} // namespace velmora
