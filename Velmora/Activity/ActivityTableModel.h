#pragma once

#include "Store/ToolInvocationRecord.h"

#include <QAbstractTableModel>
#include <QList>

namespace velmora::app {

// The rows of the activity log: one per tool-invocation record, in the order
// given. Main thread only.
class ActivityTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { timeColumn, actionColumn, statusColumn, durationColumn, resultColumn, columnCount_ };
    // The record's ToolInvocationStatus (as int) in the status column.
    static constexpr int statusRole = Qt::UserRole + 1;

    explicit ActivityTableModel(QObject* parent = nullptr);

    void setRecords(QList<ToolInvocationRecord> records);
    const QList<ToolInvocationRecord>& records() const { return m_records; }
    // The row of the record with `id`, or -1.
    int rowOf(const QUuid& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant display(const ToolInvocationRecord& record, int column) const;
    QVariant foreground(const ToolInvocationRecord& record, int column) const;

    QList<ToolInvocationRecord> m_records;
};

} // namespace velmora::app
