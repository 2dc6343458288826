/*
 * Serves a list of log entries to Qt views as a flat, read-only table. setEntries() swaps the
 * whole list, after which the views ask data() again for each cell, and data() answers by role
 * with help from display() and levelColor().
 */
#include "Diagnostics/LogEntryTableModel.h"

#include "Design/Brand.h"
#include "Design/DateTexts.h"

#include <QColor>
#include <QFont>

namespace velmora::app {

LogEntryTableModel::LogEntryTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void LogEntryTableModel::setEntries(QList<LogEntry> entries)
{
    // The swap must stay between these two calls, as views drop their old indexes on the reset.
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

QColor LogEntryTableModel::levelColor(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return QColor(Qt::gray);
    case LogLevel::info: return SystemColor::blue();
    case LogLevel::warning: return SystemColor::orange();
    case LogLevel::error: return SystemColor::red();
    }
    return {};
}

int LogEntryTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows have no children. Returning the full count there would
    // make a tree view see the list nested in each row.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

int LogEntryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant LogEntryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const LogEntry& entry = m_entries[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return display(entry, index.column());
    case Qt::ToolTipRole:
        return index.column() == messageColumn ? QVariant(entry.message) : QVariant();
    case Qt::ForegroundRole:
        return index.column() == levelColumn ? QVariant(levelColor(entry.level)) : QVariant();
    case Qt::FontRole:
        if (index.column() == levelColumn) {
            // Only the weight is set; the view's delegate fills in family and size from its own
            // font.
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

QVariant LogEntryTableModel::display(const LogEntry& entry, int column) const
{
    switch (column) {
    case timeColumn: return DateTexts::timeWithSeconds(entry.date);
    case levelColumn: return label(entry.level).toUpper();
    case categoryColumn: return entry.category;
    case messageColumn: return entry.message;
    default: return {};
    }
}

} // namespace velmora::app
