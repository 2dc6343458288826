/*
 * Builds footprints from file metadata and keeps a byte total, where a name count per device and
 * inode decides when hard-linked blocks enter or leave.
 */
#include "Files/DiskSpace.h"

#include "Platform/TreeWalker.h"

#include <algorithm>

namespace velmora {

std::optional<DiskFootprint> DiskFootprint::of(const QString& path)
{
    const std::optional<EntryInfo> info = TreeWalker::stat(path);
    if (!info)
        return std::nullopt;
    return of(*info);
}

DiskFootprint DiskFootprint::of(const EntryInfo& info)
{
    return DiskFootprint{.allocatedBytes = info.allocatedBytes,
                         .device = info.device,
                         .inode = info.inode,
                         .links = std::max<std::uint64_t>(info.linkCount, 1)};
}

DiskFootprint DiskFootprint::ofSize(qint64 bytes)
{
    // With links at 1, the zero device and inode never serve as a key in m_names.
    return DiskFootprint{.allocatedBytes = bytes, .device = 0, .inode = 0, .links = 1};
}

bool DiskSpaceTally::add(const DiskFootprint& file)
{
    // For a file with two links, the first add reads 0 and counts; the second reads 1 and returns
    // false.
    if (file.links > 1 && m_names[{file.device, file.inode}]++ > 0)
        return false;
    m_bytes += file.allocatedBytes;
    return true;
}

void DiskSpaceTally::remove(const DiskFootprint& file)
{
    if (file.links > 1) {
        const auto names = m_names.find({file.device, file.inode});
        if (names == m_names.end())
            return;
        // Going from 2 names to 1 keeps the bytes; only reaching 0 subtracts them.
        if (--*names > 0)
            return;
        m_names.erase(names);
    }
    m_bytes -= file.allocatedBytes;
}

} // namespace velmora
