#pragma once

#include "Network/AppTrafficMonitor.h"

#include <QAbstractListModel>
#include <QList>

namespace velmora::app {

// The applications of the usage tab for AppTrafficRowDelegate: the first
// rows of a sample in its order (busiest first), and the busiest total of
// the whole sample, which sets the scale of every bar. Main thread.
class AppTrafficListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        TotalsRole = Qt::UserRole + 1, // "↓ …  ↑ …"
    };

    using QAbstractListModel::QAbstractListModel;

    // Keeps the first NetworkTexts::shownApps of `apps`.
    void setApps(const QList<AppTraffic>& apps);
    const AppTraffic& app(int row) const { return m_apps[row]; }
    double busiest() const { return m_busiest; }

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the name; then the roles above.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<AppTraffic> m_apps;
    double m_busiest = 0;
};

} // namespace velmora::app
