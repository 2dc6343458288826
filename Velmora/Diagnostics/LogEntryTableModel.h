#pragma once

#include "Store/DiagnosticsLog.h"

#include <QAbstractTableModel>
#include <QList>

namespace velmora::app {

// Log entries as rows of time, level, category and message, in the order
// given. Main thread only.
class LogEntryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { timeColumn, levelColumn, categoryColumn, messageColumn, columnCount_ };

    explicit LogEntryTableModel(QObject* parent = nullptr);

    void setEntries(QList<LogEntry> entries);
    const QList<LogEntry>& entries() const { return m_entries; }

    // The level's colour: gray, blue, orange, red.
    static QColor levelColor(LogLevel level);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QVariant display(const LogEntry& entry, int column) const;

    QList<LogEntry> m_entries;
};

} // namespace velmora::app
