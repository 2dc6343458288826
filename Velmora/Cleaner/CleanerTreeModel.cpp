/*
 * Presents the results held by CleanerModel as groups with rows and passes check box changes back
 * to it. rebuild() copies the results into m_groups inside a model reset; recountSelection() then
 * counts the chosen paths per group and announces the changed rows. The choice itself stays in
 * CleanerModel: setData() only forwards it, and the selectedChanged signal brings the new state
 * back. An index stores no pointer, just a number that says which group it belongs to, so indexes
 * have meaning only until the next rebuild.
 */
#include "Cleaner/CleanerTreeModel.h"

#include "Cleaner/CleanerModel.h"

#include <algorithm>

namespace velmora::app {

namespace {

// Group rows carry no parent; rows of group g carry g + 1.
constexpr quintptr kTopLevel = 0;

} // namespace

// With 1200 temporary files this is 500 and hiddenCount() is 700; with 500 or fewer nothing is
// hidden.
qsizetype CleanerTreeModel::Group::listedCount() const
{
    if (kind == RowKind::junkGroup)
        return junkItems.size();
    return std::min(tempItems.size(), rowCap);
}

CleanerTreeModel::CleanerTreeModel(CleanerModel& model, QObject* parent) : QAbstractItemModel(parent), m_model(model)
{
    // Takes over results that exist already; the connections below report only later changes.
    rebuild();
    connect(&m_model, &CleanerModel::resultsChanged, this, &CleanerTreeModel::rebuild);
    connect(&m_model, &CleanerModel::selectedChanged, this, &CleanerTreeModel::recountSelection);
}

// Junk groups are appended before temporary-file groups, and this order is the row order of the
// list. Without results both blocks are skipped and the model is empty.
void CleanerTreeModel::rebuild()
{
    beginResetModel();
    m_groups.clear();
    if (m_model.junk()) {
        for (const JunkGroup& junk : m_model.junk()->byKind()) {
            Group group;
            group.kind = RowKind::junkGroup;
            group.junkKind = junk.kind;
            group.junkItems = junk.items;
            for (const JunkItem& item : junk.items)
                group.bytes += item.sizeBytes;
            m_groups.append(std::move(group));
        }
    }
    if (m_model.report()) {
        for (const TempFileGroup& temp : m_model.report()->byKind()) {
            Group group;
            group.kind = RowKind::tempGroup;
            group.tempKind = temp.kind;
            group.tempItems = temp.items;
            for (const TempFileItem& item : temp.items)
                group.bytes += item.sizeBytes;
            m_groups.append(std::move(group));
        }
    }
    endResetModel();
    // The new groups start with selectedCount 0, so the choice has to be counted again. This comes
    // after the reset has ended because it emits dataChanged.
    recountSelection();
}

// Counts over all items of a group, including those past rowCap, since isFull() compares the
// result with itemCount(). Each contains() adds 1 or 0.
void CleanerTreeModel::recountSelection()
{
    const QSet<QString>& selected = m_model.selected();
    for (qsizetype g = 0; g < m_groups.size(); ++g) {
        Group& group = m_groups[g];
        group.selectedCount = 0;
        for (const TempFileItem& item : group.tempItems)
            group.selectedCount += selected.contains(item.path);
        for (const JunkItem& item : group.junkItems)
            group.selectedCount += selected.contains(item.path);
        const QModelIndex header = index(int(g), 0);
        emit dataChanged(header, header);
        // The rows below a header need a signal of their own, because both corners of a
        // dataChanged range must share one parent. An empty group has no such range.
        const int rows = rowCount(header);
        if (rows > 0)
            emit dataChanged(index(0, 0, header), index(rows - 1, 0, header));
    }
}

QModelIndex CleanerTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, 0, kTopLevel);
    // The parent's row is stored plus one to keep 0 free for group rows: an item of the third
    // group (row 2) carries 3, and parent() subtracts one to get row 2 back.
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

QModelIndex CleanerTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kTopLevel)
        return {};
    return createIndex(int(child.internalId() - 1), 0, kTopLevel);
}

int CleanerTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_groups.size());
    // Only group rows have children; item rows end the tree here.
    if (parent.internalId() != kTopLevel)
        return 0;
    const Group& group = m_groups[parent.row()];
    // The extra row is the line that counts the hidden items: 1200 temporary files give 501 rows,
    // 500 files give exactly 500.
    return int(group.listedCount() + (group.hiddenCount() > 0 ? 1 : 0));
}

int CleanerTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

CleanerTreeModel::RowKind CleanerTreeModel::rowKind(const QModelIndex& index) const
{
    if (index.internalId() == kTopLevel)
        return m_groups[index.row()].kind;
    const Group& owner = group(index);
    // The counting line follows the last listed item, so its row equals listedCount(). It must be
    // ruled out before a row is used to look up an item.
    if (index.row() >= owner.listedCount())
        return RowKind::more;
    return owner.kind == RowKind::junkGroup ? RowKind::junkItem : RowKind::tempItem;
}

const CleanerTreeModel::Group& CleanerTreeModel::group(const QModelIndex& index) const
{
    if (index.internalId() == kTopLevel)
        return m_groups[index.row()];
    return m_groups[qsizetype(index.internalId() - 1)];
}

// The pointer leads into m_groups and is valid only until the next rebuild(). Group rows, the
// counting line and invalid indexes give null.
const TempFileItem* CleanerTreeModel::tempItem(const QModelIndex& index) const
{
    if (!index.isValid() || rowKind(index) != RowKind::tempItem)
        return nullptr;
    return &group(index).tempItems[index.row()];
}

const JunkItem* CleanerTreeModel::junkItem(const QModelIndex& index) const
{
    if (!index.isValid() || rowKind(index) != RowKind::junkItem)
        return nullptr;
    return &group(index).junkItems[index.row()];
}

QVariant CleanerTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const RowKind kind = rowKind(index);
    switch (role) {
    case RowKindRole:
        return int(kind);
    case Qt::DisplayRole:
        switch (kind) {
        case RowKind::junkGroup:
            return title(group(index).junkKind);
        case RowKind::tempGroup:
            return title(group(index).tempKind);
        case RowKind::tempItem: {
            const QString& path = tempItem(index)->path;
            // For "/tmp/a.part" the last slash is at 4 and the name starts at 5. Without a slash
            // the search gives -1, so the whole path is shown.
            return path.mid(path.lastIndexOf(u'/') + 1);
        }
        case RowKind::junkItem:
            return junkItem(index)->title;
        case RowKind::more:
            return QVariant();
        }
        return {};
    case Qt::CheckStateRole:
        switch (kind) {
        case RowKind::junkGroup:
        case RowKind::tempGroup:
            // A partly chosen group also reports Unchecked; Group::isPartial() tells the two
            // apart.
            return group(index).isFull() ? Qt::Checked : Qt::Unchecked;
        case RowKind::tempItem:
            return m_model.selected().contains(tempItem(index)->path) ? Qt::Checked : Qt::Unchecked;
        case RowKind::junkItem:
            return m_model.selected().contains(junkItem(index)->path) ? Qt::Checked : Qt::Unchecked;
        case RowKind::more:
            return {};
        }
        return {};
    default:
        return {};
    }
}

bool CleanerTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    // Any state other than Checked, including PartiallyChecked, clears the choice.
    const bool chosen = value.value<Qt::CheckState>() == Qt::Checked;
    switch (rowKind(index)) {
    case RowKind::junkGroup: {
        // A copy, so the list stays intact if the call leads to rebuild(), which clears m_groups.
        // It holds the hidden items too. No dataChanged is emitted here; recountSelection() does
        // that.
        const QList<JunkItem> items = group(index).junkItems;
        m_model.setSelected(items, chosen);
        return true;
    }
    case RowKind::tempGroup: {
        const QList<TempFileItem> items = group(index).tempItems;
        m_model.setSelected(items, chosen);
        return true;
    }
    case RowKind::tempItem:
        m_model.setSelected(QList<TempFileItem>{*tempItem(index)}, chosen);
        return true;
    case RowKind::junkItem:
        m_model.setSelected(QList<JunkItem>{*junkItem(index)}, chosen);
        return true;
    case RowKind::more:
        return false;
    }
    return false;
}

Qt::ItemFlags CleanerTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (rowKind(index) == RowKind::more)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

} // namespace velmora::app
