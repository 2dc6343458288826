/*
 * Holds the shown part of a traffic sample as a flat, read-only list, replaced as a whole by each
 * setApps.
 */
#include "Network/AppTrafficListModel.h"

#include "Network/NetworkTexts.h"

namespace velmora::app {

void AppTrafficListModel::setApps(const QList<AppTraffic>& apps)
{
    beginResetModel();
    m_apps = apps.mid(0, NetworkTexts::shownApps);
    // Taken from the full sample, not from the shortened m_apps, so the scale does not depend on
    // how many rows are shown.
    m_busiest = NetworkTexts::busiestTotal(apps);
    endResetModel();
}

int AppTrafficListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_apps.size());
}

QVariant AppTrafficListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_apps.size())
        return {};
    const AppTraffic& app = m_apps[index.row()];
    switch (role) {
    case Qt::DisplayRole: return app.name;
    case TotalsRole: return NetworkTexts::totals(app.bytesIn, app.bytesOut);
    default: return {};
    }
}

} // namespace velmora::app
