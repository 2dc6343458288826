/*
 * Answers a Qt view's questions about a list of records held in memory. data() picks the record by
 * row and then answers by role, with display() supplying the cell texts and foreground() the
 * colour. The list is only replaced as a whole by setRecords(), inside a model reset, so a caller
 * that wants to find a record again afterwards must remember its id and ask rowOf().
 */
#include "Activity/ActivityTableModel.h"

#include "Activity/ActivityTexts.h"
#include "Design/Brand.h"
#include "Design/DateTexts.h"
#include "Store/Localization.h"

namespace velmora::app {

ActivityTableModel::ActivityTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void ActivityTableModel::setRecords(QList<ToolInvocationRecord> records)
{
    // The swap sits between the two reset calls: listeners to modelAboutToBeReset still see the
    // old records, listeners to modelReset already the new ones.
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}

int ActivityTableModel::rowOf(const QUuid& id) const
{
    for (int row = 0; row < m_records.size(); ++row) {
        if (m_records[row].id == id)
            return row;
    }
    return -1;
}

int ActivityTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children, so Qt expects 0 there.
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

int ActivityTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant ActivityTableModel::data(const QModelIndex& index, int role) const
{
    // Only the row is checked, because it indexes the list. An unknown column falls through to an
    // empty value further on.
    if (!index.isValid() || index.row() >= m_records.size())
        return {};
    const ToolInvocationRecord& record = m_records[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return display(record, index.column());
    case Qt::ToolTipRole:
        return index.column() == resultColumn ? QVariant(ActivityTexts::resultToolTip(record)) : QVariant();
    case Qt::ForegroundRole:
        return foreground(record, index.column());
    case statusRole:
        // Other columns give an invalid value, which StatusBadgeDelegate takes as a sign to draw
        // no badge.
        return index.column() == statusColumn ? QVariant(static_cast<int>(record.status)) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == durationColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant ActivityTableModel::display(const ToolInvocationRecord& record, int column) const
{
    switch (column) {
    case timeColumn: return DateTexts::monthDayTime(record.createdAt);
    case actionColumn: return ActivityTexts::actionTitle(record.toolID);
    case statusColumn: return label(record.status);
    case durationColumn: return ActivityTexts::durationText(record.startedAt, record.completedAt);
    case resultColumn: return ActivityTexts::resultText(record);
    default: return {};
    }
}

QVariant ActivityTableModel::foreground(const ToolInvocationRecord& record, int column) const
{
    // Follows the error, not the status. When 2 of 10 items fail, AppModel's audit by default
    // records the status completed together with an error, so the row shows a completed badge
    // beside a red result.
    if (column == resultColumn && record.error)
        return SystemColor::red();
    return {};
}

QVariant ActivityTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case timeColumn: return L("Time");
    case actionColumn: return L("Action");
    case statusColumn: return L("Status");
    case durationColumn: return L("Duration");
    case resultColumn: return L("Result");
    default: return {};
    }
}

} // namespace velmora::app
