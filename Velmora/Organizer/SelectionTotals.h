#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

namespace velmora::app {

// The number and bytes of the chosen items of one list of a report (moves,
// candidates or junk), kept current as single items are ticked, so that a
// list of hundreds of thousands of items is not summed again on every click.
// Items are known by their path; a path the list holds twice counts twice.
// A plain value; the index is shared and never changed once built.
class SelectionTotals {
public:
    struct Entry {
        qint64 count = 0;
        qint64 bytes = 0;
    };
    using Index = QHash<QString, Entry>;

    // Builds the index of a list from each item's path and size.
    template <typename List, typename Path, typename Size>
    static std::shared_ptr<const Index> index(const List& items, Path path, Size size)
    {
        auto built = std::make_shared<Index>();
        built->reserve(items.size());
        for (const auto& item : items) {
            Entry& entry = (*built)[path(item)];
            entry.count += 1;
            entry.bytes += size(item);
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
    qint64 bytes() const { return m_bytes; }

private:
    std::shared_ptr<const Index> m_index;
    qint64 m_count = 0;
    qint64 m_bytes = 0;
};

} // namespace velmora::app
