#pragma once

#include "Files/DiskSpace.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <type_traits>

namespace velmora::app {

// The number and bytes of the chosen items of one list of a report (moves,
// candidates or junk), kept current as single items are ticked, so that a
// list of hundreds of thousands of items is not summed again on every click.
// Items are known by their path; a path the list holds twice counts twice.
// Bytes are counted as DiskSpaceTally counts them: an item given by its
// footprint on disk counts its file once, however many of the file's names
// are chosen. A plain value; the index is shared and never changed once built.
class SelectionTotals {
public:
    struct Entry {
        qint64 count = 0;
        DiskFootprint space;
    };
    using Index = QHash<QString, Entry>;

    // Builds the index of a list from each item's path and size: a byte
    // count, or the item's DiskFootprint.
    template <typename List, typename Path, typename Size>
    static std::shared_ptr<const Index> index(const List& items, Path path, Size size)
    {
        auto built = std::make_shared<Index>();
        built->reserve(items.size());
        for (const auto& item : items) {
            DiskFootprint space;
            if constexpr (std::is_same_v<std::decay_t<decltype(size(item))>, DiskFootprint>)
                space = size(item);
            else
                space = DiskFootprint::ofSize(size(item));
            Entry& entry = (*built)[path(item)];
            entry.count += 1;
            // A second item of one path adds its bytes to the first.
            if (entry.count == 1)
                entry.space = space;
            else
                entry.space.allocatedBytes += space.allocatedBytes;
        }
        return built;
    }

    // Over a new list; the totals are those of `chosen`.
    void reset(std::shared_ptr<const Index> index, const QSet<QString>& chosen);
    // After the chosen set was replaced.
    void recount(const QSet<QString>& chosen);
    // After `path` joined or left the chosen set (call only when it changed).
    void added(const QString& path);
    void removed(const QString& path);

    qint64 count() const { return m_count; }
    qint64 bytes() const { return m_space.bytes(); }

private:
    std::shared_ptr<const Index> m_index;
    qint64 m_count = 0;
    DiskSpaceTally m_space;
};

} // namespace velmora::app
