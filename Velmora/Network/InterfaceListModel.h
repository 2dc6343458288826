#pragma once

#include "System/NetworkInterfaceInfo.h"

#include <QAbstractListModel>
#include <QList>

namespace velmora::app {

// The network interfaces of the connections tab, in the snapshot's order,
// for InterfaceRowDelegate. Main thread.
class InterfaceListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        AddressRole = Qt::UserRole + 1, // the address line
        TotalsRole,                     // "↓ …  ↑ …"
        ConnectedRole,                  // bool
        SymbolRole,                     // the kind's symbol name
        StateRole,                      // "Connected" or "Not connected"
    };

    using QAbstractListModel::QAbstractListModel;

    void setInterfaces(const QList<NetworkInterfaceInfo>& interfaces);

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: "displayName (bsdName)"; then the roles above.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<NetworkInterfaceInfo> m_interfaces;
};

} // namespace velmora::app
