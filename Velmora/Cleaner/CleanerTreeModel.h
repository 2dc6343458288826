#pragma once

#include "Cleaning/TempFileReport.h"
#include "Organizer/JunkReport.h"

#include <QAbstractItemModel>

namespace velmora::app {

class CleanerModel;

// The Free Up Space results as a two-level list: one group row per junk kind,
// then one per temporary-file kind (report order), each with its items. A
// temporary-file group lists its first rowCap items and then one line that
// counts the rest; junk groups are listed whole. The check state of a group
// is on exactly when all its items (listed or not) are chosen; setting it
// chooses or clears the whole group. Follows the screen model; main thread.
class CleanerTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr qsizetype rowCap = 500;

    enum class RowKind { junkGroup, tempGroup, tempItem, junkItem, more };
    enum Role { RowKindRole = Qt::UserRole + 1 };

    // One group with what its header shows.
    struct Group {
        RowKind kind = RowKind::tempGroup; // junkGroup or tempGroup
        TempFileKind tempKind = TempFileKind::temporaryFile;
        JunkKind junkKind = JunkKind::appCache;
        QList<TempFileItem> tempItems;
        QList<JunkItem> junkItems;
        qint64 bytes = 0;
        qint64 selectedCount = 0;

        qsizetype itemCount() const { return kind == RowKind::junkGroup ? junkItems.size() : tempItems.size(); }
        qsizetype listedCount() const;
        // Items past the row cap (temporary-file groups only).
        qsizetype hiddenCount() const { return itemCount() - listedCount(); }
        bool isFull() const { return itemCount() > 0 && selectedCount == itemCount(); }
        bool isPartial() const { return selectedCount > 0 && selectedCount < itemCount(); }
    };

    explicit CleanerTreeModel(CleanerModel& model, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    RowKind rowKind(const QModelIndex& index) const;
    // The group of a group row or of one of its rows.
    const Group& group(const QModelIndex& index) const;
    const TempFileItem* tempItem(const QModelIndex& index) const;
    const JunkItem* junkItem(const QModelIndex& index) const;
    const QList<Group>& groups() const { return m_groups; }

private:
    void rebuild();
    void recountSelection();

    CleanerModel& m_model;
    QList<Group> m_groups;
};

} // namespace velmora::app
