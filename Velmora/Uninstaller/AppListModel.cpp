/*
 * Keeps a snapshot of the screen model's visible applications and serves it to the list view row
 * by row. Sizes are not part of the snapshot: they are read from the screen model on each call, by
 * application id. After the screen model changes, refresh() has to run for the rows to follow; it
 * compares the new list with the snapshot and resets only when they differ.
 */
#include "Uninstaller/AppListModel.h"

#include "Uninstaller/UninstallerModel.h"

namespace velmora::app {

AppListModel::AppListModel(UninstallerModel& model, QObject* parent)
    : QAbstractListModel(parent)
    , m_model(model)
{
    refresh();
}

int AppListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_apps.size());
}

QVariant AppListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_apps.size())
        return {};
    const InstalledApp& app = m_apps[index.row()];
    switch (role) {
    case Qt::DisplayRole: return app.name;
    case Qt::ToolTipRole: return app.protectedReason ? QVariant(*app.protectedReason) : QVariant();
    case Qt::UserRole: return app.id();
    default: return {};
    }
}

std::optional<qint64> AppListModel::size(int row) const
{
    const auto found = m_model.sizes().constFind(m_apps[row].id());
    if (found == m_model.sizes().constEnd())
        return std::nullopt;
    return *found;
}

int AppListModel::rowOf(const QString& id) const
{
    for (int row = 0; row < m_apps.size(); ++row) {
        if (m_apps[row].id() == id)
            return row;
    }
    return -1;
}

void AppListModel::refresh()
{
    const QList<InstalledApp> apps = m_model.visibleApps();
    if (apps == m_apps) {
        // Only sizes may have changed.
        if (!m_apps.isEmpty())
            emit dataChanged(index(0), index(int(m_apps.size()) - 1));
        return;
    }
    // A reset makes views drop their selection, so it is kept for real changes of the list.
    beginResetModel();
    m_apps = apps;
    endResetModel();
}

} // namespace velmora::app
