/*
 * Turns a root path into depth-first callbacks. Each walk builds a Run, whose start opens the root
 * and hands it to walkFolder; that reads the folder's names, offers them to the listing handler,
 * then describes, visits and, for folders, opens and recurses into each entry. All depths share
 * one path buffer and one read buffer, so the path is cut back before each entry and a folder is
 * read to its end before recursion. A false from walkFolder passes up through the callers and ends
 * the walk. list is a walk cut short after the root's listing, while stat makes the same metadata
 * call without a Run.
 */
#include "Platform/TreeWalker.h"

#include "Platform/NativeName.h"
#include "Platform/UniqueFd.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace velmora {

namespace {

// These are requests: a file system may leave some out, and the returned stx_mask tells which
// came. fill checks it for the creation time and the mount id, which have an absent state.
constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS
    | STATX_ATIME | STATX_MTIME | STATX_BTIME | STATX_MNT_ID;
// No automount: walking must not mount what a folder merely points at.
constexpr int kStatxFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT;
constexpr int kOpenFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr size_t kDirentBufferBytes = 64 * 1024;
constexpr qint64 kBlockBytes = 512;

// Also right before 1970, as the nanoseconds count forward from the second: tv_sec -1 with tv_nsec
// 500000000 gives half a second before the epoch.
FileTime toFileTime(const struct statx_timestamp& stamp)
{
    return FileTime(std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec));
}

// The type a listing gives, or nothing when the file system gives none.
std::optional<EntryType> listedType(unsigned char type)
{
    switch (type) {
    case DT_DIR:
        return EntryType::directory;
    case DT_REG:
        return EntryType::regular;
    case DT_LNK:
        return EntryType::symlink;
    // No answer here makes describe fall back to statx, whereas pipes, sockets and devices are
    // known to be other and need no call.
    case DT_UNKNOWN:
        return std::nullopt;
    default:
        return EntryType::other;
    }
}

EntryType typeOf(unsigned mode)
{
    if (S_ISDIR(mode))
        return EntryType::directory;
    if (S_ISREG(mode))
        return EntryType::regular;
    if (S_ISLNK(mode))
        return EntryType::symlink;
    return EntryType::other;
}

void fill(EntryInfo& info, const struct statx& st)
{
    info.type = typeOf(st.stx_mode);
    info.size = qint64(st.stx_size);
    // Can differ from the size either way: a 1-byte file holding 8 blocks takes 4096 bytes, and a
    // sparse file takes less than its size.
    info.allocatedBytes = qint64(st.stx_blocks) * kBlockBytes;
    // The absent case must reset the field, since walkFolder reuses one entry for all siblings and
    // would otherwise show the previous one's time. The mount id below follows the same rule.
    if (st.stx_mask & STATX_BTIME)
        info.created = toFileTime(st.stx_btime);
    else
        info.created.reset();
    info.modified = toFileTime(st.stx_mtime);
    info.accessed = toFileTime(st.stx_atime);
    info.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    info.inode = st.stx_ino;
    info.linkCount = st.stx_nlink;
    if (st.stx_mask & STATX_MNT_ID)
        info.mountId = st.stx_mnt_id;
    else
        info.mountId.reset();
}

// statx relative to `folder`; false with errno kept when it fails.
bool statAt(int folder, const char* name, int flags, EntryInfo& info)
{
    struct statx st {};
    // On failure `info` stays as it was, because it is filled only after the call succeeds.
    if (::statx(folder, name, flags, kStatxMask, &st) != 0)
        return false;
    fill(info, st);
    return true;
}

// Expects trailing slashes to be gone already: "/a/b" gives "b", "docs" gives itself, and "/"
// stays "/" instead of becoming empty.
std::string_view lastComponent(std::string_view path)
{
    if (path.size() <= 1)
        return path;
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

QDateTime toDateTime(FileTime time)
{
    // Rounds towards the past on both sides of the epoch: -1.5 ms becomes -2, where a plain cast
    // would give -1.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// One walk: the path buffer, the read buffer and one name list per depth,
// reused from folder to folder so that a walk allocates little.
class TreeWalker::Run {
public:
    Run(const TreeWalker& walker, const Visitor& visit, const std::stop_token& stop)
        : m_walker(walker)
        , m_visit(visit)
        , m_stop(stop)
        , m_dirents(kDirentBufferBytes)
    {
        m_path.reserve(4096);
    }

    Outcome start(std::string_view root)
    {
        Outcome outcome;
        // A trailing slash would make open follow a link despite O_NOFOLLOW and would leave the
        // name empty. "/a//" becomes "/a", while "/" is kept.
        while (root.size() > 1 && root.back() == '/')
            root.remove_suffix(1);
        m_path.assign(root);
        // Closed also when a callback throws through the walk.
        const UniqueFd fd(::open(m_path.c_str(), kOpenFolderFlags));
        if (fd.get() < 0) {
            outcome.rootError = errno;
            return outcome;
        }
        outcome.rootOpened = true;
        TreeEntry folder;
        // This view lasts only while m_path is unchanged; walkFolder is done with the folder's
        // path and name before it appends to the buffer.
        folder.path = m_path;
        folder.name = lastComponent(m_path);
        folder.type = EntryType::directory;
        if (m_walker.m_listing)
            statAt(fd.get(), "", AT_EMPTY_PATH | kStatxFlags, folder); // best effort: only the listing sees it
        outcome.stopped = !walkFolder(fd.get(), folder);
        return outcome;
    }

private:
    struct Level {
        std::string names; // every name followed by a NUL
        std::vector<size_t> offsets;
        std::vector<std::string_view> views;
        std::vector<unsigned char> types; // d_type of each name
    };

    // The level at a folder's depth holds the names of its entries. A sibling folder reuses it,
    // which is fine because the earlier sibling's subtree is finished by then.
    Level& level(int depth)
    {
        while (int(m_levels.size()) <= depth)
            m_levels.push_back(std::make_unique<Level>());
        return *m_levels[size_t(depth)];
    }

    void report(std::string_view path, int error, WalkFailure failure) const
    {
        if (m_walker.m_error)
            m_walker.m_error(path, error, failure);
    }

    // Reads every name of the open folder into `out`; reports a failure part
    // way and keeps the names read until then.
    void readNames(int fd, const TreeEntry& folder, Level& out)
    {
        out.names.clear();
        out.offsets.clear();
        out.views.clear();
        out.types.clear();
        for (;;) {
            const ssize_t read = ::getdents64(fd, m_dirents.data(), m_dirents.size());
            if (read == 0)
                break;
            if (read < 0) {
                report(folder.path, errno, WalkFailure::readFolder);
                break;
            }
            for (ssize_t at = 0; at < read;) {
                const auto* record = reinterpret_cast<const struct dirent64*>(m_dirents.data() + at);
                at += record->d_reclen;
                const char* name = record->d_name;
                // Drops just "." and "..", which would lead the walk back into this folder or its
                // parent; names such as ".a" or "..." are kept.
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                out.offsets.push_back(out.names.size());
                out.types.push_back(record->d_type);
                out.names.append(name);
                out.names.push_back('\0');
            }
        }
        // Views are made only now, since appending may move the buffer under earlier ones; the
        // offsets survive such a move.
        out.views.reserve(out.offsets.size());
        for (size_t i = 0; i < out.offsets.size(); ++i) {
            // The end leaves out the NUL: with "a" and "bc" stored in 5 bytes at offsets 0 and 2,
            // the ends are 1 and 4 and the lengths 1 and 2.
            const size_t end = (i + 1 < out.offsets.size() ? out.offsets[i + 1] : out.names.size()) - 1;
            out.views.emplace_back(out.names.data() + out.offsets[i], end - out.offsets[i]);
        }
    }

    // Fills `entry` with what the walk gives of `name` in the open folder;
    // false with errno kept when its metadata cannot be read.
    bool describe(int fd, const char* name, unsigned char listed, TreeEntry& entry) const
    {
        if (m_walker.m_typesOnly) {
            if (const std::optional<EntryType> type = listedType(listed)) {
                // Clears only the metadata part, so the depth set by walkFolder stays, and nothing
                // remains from a sibling that needed statx.
                static_cast<EntryInfo&>(entry) = EntryInfo{};
                entry.type = *type;
                return true;
            }
        }
        return statAt(fd, name, kStatxFlags, entry);
    }

    // Walks the entries of the open folder whose path is in m_path; false
    // when the walk must stop.
    bool walkFolder(int fd, const TreeEntry& folder)
    {
        const int depth = folder.depth + 1;
        Level& names = level(folder.depth);
        readNames(fd, folder, names);
        if (m_walker.m_listing) {
            const WalkAction action = m_walker.m_listing(folder, names.views);
            if (action == WalkAction::stop)
                return false;
            // True, as only this folder is skipped and its parent goes on with the next sibling.
            if (action == WalkAction::skipChildren)
                return true;
        }

        const size_t base = m_path.size();
        // False for the root "/", so that "etc" becomes "/etc" and not "//etc".
        const bool needsSeparator = m_path.empty() || m_path.back() != '/';
        TreeEntry entry;
        entry.depth = depth;
        for (size_t i = 0; i < names.views.size(); ++i) {
            const std::string_view name = names.views[i];
            if (m_walker.m_skipHidden && name.front() == '.')
                continue;
            if (m_stop.stop_requested())
                return false;
            // Cuts off the previous entry and whatever its subtree appended: from "/a/b/c" back to
            // "/a" before "/d" is added.
            m_path.resize(base);
            if (needsSeparator)
                m_path.push_back('/');
            m_path.append(name);
            // `name` is NUL-terminated inside the level's buffer.
            if (!describe(fd, name.data(), names.types[i], entry)) {
                report(m_path, errno, WalkFailure::readEntry);
                continue;
            }
            // Set after the append, which may have moved the buffer. Both views are renewed for
            // each entry.
            entry.path = m_path;
            entry.name = std::string_view(m_path).substr(m_path.size() - name.size());
            const WalkAction action = m_visit(entry);
            if (action == WalkAction::stop)
                return false;
            if (entry.type != EntryType::directory || action == WalkAction::skipChildren)
                continue;
            // Opening by name from the parent's descriptor keeps long paths within the system's
            // path limit, and an entry replaced by a link since it was described fails here
            // instead of being followed.
            const UniqueFd child(::openat(fd, name.data(), kOpenFolderFlags));
            if (child.get() < 0) {
                report(m_path, errno, WalkFailure::openFolder);
                continue;
            }
            if (!walkFolder(child.get(), entry))
                return false;
        }
        m_path.resize(base);
        return true;
    }

    const TreeWalker& m_walker;
    const Visitor& m_visit;
    const std::stop_token& m_stop;
    std::string m_path;
    std::vector<char> m_dirents;
    std::vector<std::unique_ptr<Level>> m_levels; // by depth; stable while deeper levels are added
};

TreeWalker& TreeWalker::skipHidden(bool skip)
{
    m_skipHidden = skip;
    return *this;
}

TreeWalker& TreeWalker::typesOnly(bool only)
{
    m_typesOnly = only;
    return *this;
}

TreeWalker& TreeWalker::onListing(ListingHandler handler)
{
    m_listing = std::move(handler);
    return *this;
}

TreeWalker& TreeWalker::onError(ErrorHandler handler)
{
    m_error = std::move(handler);
    return *this;
}

TreeWalker::Outcome TreeWalker::walk(const QString& root, const Visitor& visit, const std::stop_token& stop) const
{
    // Must stay alive until the walk returns, because the view passed on points into it.
    const QByteArray encoded = NativeName::encode(root);
    return walk(std::string_view(encoded.constData(), size_t(encoded.size())), visit, stop);
}

TreeWalker::Outcome TreeWalker::walk(std::string_view root, const Visitor& visit, const std::stop_token& stop) const
{
    Run run(*this, visit, stop);
    return run.start(root);
}

TreeWalker::Outcome TreeWalker::list(const QString& root, const NamesHandler& names)
{
    const QByteArray encoded = NativeName::encode(root);
    return list(std::string_view(encoded.constData(), size_t(encoded.size())), names);
}

TreeWalker::Outcome TreeWalker::list(std::string_view root, const NamesHandler& names)
{
    // The temporary walker lives until the whole expression ends, so it outlasts the walk. The
    // visitor is there only to satisfy walk; the listing handler's skipChildren returns before any
    // visit.
    return TreeWalker()
        .onListing([&](const TreeEntry&, const std::vector<std::string_view>& listed) {
            names(listed);
            return WalkAction::skipChildren;
        })
        .walk(root, [](const TreeEntry&) { return WalkAction::skipChildren; });
}

std::optional<EntryInfo> TreeWalker::stat(const QString& path, int* error)
{
    const QByteArray encoded = NativeName::encode(path);
    return stat(std::string_view(encoded.constData(), size_t(encoded.size())), error);
}

std::optional<EntryInfo> TreeWalker::stat(std::string_view path, int* error)
{
    // A view need not end in a NUL, which statx requires, hence the copy.
    const std::string terminated(path);
    EntryInfo info;
    if (!statAt(AT_FDCWD, terminated.c_str(), kStatxFlags, info)) {
        if (error != nullptr)
            *error = errno;
        return std::nullopt;
    }
    // Cleared on success, so a caller can test the code without an earlier value misleading it.
    if (error != nullptr)
        *error = 0;
    return info;
}

} // namespace velmora
