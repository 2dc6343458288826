#pragma once

#include "Cleaning/InstalledApp.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

namespace velmora::app {

class UninstallerModel;

// The applications of the list as the screen model shows them
// (`visibleApps`), one row each, with their measured sizes; rebuilt on every
// change of the model. Main thread only.
class AppListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit AppListModel(UninstallerModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const InstalledApp& app(int row) const { return m_apps[row]; }
    // Absent while not measured.
    std::optional<qint64> size(int row) const;
    // The row of an application id, or -1.
    int rowOf(const QString& id) const;

    void refresh();

private:
    UninstallerModel& m_model;
    QList<InstalledApp> m_apps;
};

} // namespace velmora::app
