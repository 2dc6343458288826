#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace velmora {

struct EntryInfo;

// The space one file takes on disk and which file it is: what moving it to
// the Trash frees once the Trash is emptied. A plain value.
struct DiskFootprint {
    // Its allocated blocks: a sparse file takes what it holds, not its length.
    qint64 allocatedBytes = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // Names the file has on its file system; 1 when not known.
    std::uint64_t links = 1;

    // Of the entry at `path` itself (a final link not followed); absent when
    // it cannot be looked at.
    static std::optional<DiskFootprint> of(const QString& path);
    static DiskFootprint of(const EntryInfo& info);
    // A file known only by its size, taken as its own file.
    static DiskFootprint ofSize(qint64 bytes);

    bool operator==(const DiskFootprint&) const = default;
};

// The space a set of files takes on disk, counted the way Free Up Space
// counts it: each file's allocated blocks, a file reached by several names
// (hard links) once however many of them are in the set. Names may leave the
// set again, as a selection changes. A plain value; one thread at a time.
class DiskSpaceTally {
public:
    // True when the file was not in the set yet (by none of its names).
    bool add(const DiskFootprint& file);
    // `file` must have been added (as often as it is removed).
    void remove(const DiskFootprint& file);
    qint64 bytes() const { return m_bytes; }

    // The tally of `files`, each given by `footprint(file)`.
    template <typename List, typename Footprint>
    static qint64 of(const List& files, Footprint footprint)
    {
        DiskSpaceTally tally;
        for (const auto& file : files)
            tally.add(footprint(file));
        return tally.bytes();
    }

private:
    qint64 m_bytes = 0;
    // Names in the set of each file that has more than one; a file with one
    // name can be met only once.
    QHash<std::pair<std::uint64_t, std::uint64_t>, qint64> m_names;
};

} // namespace velmora
