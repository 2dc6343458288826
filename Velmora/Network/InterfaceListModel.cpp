/*
 * Holds a copy of the interfaces and makes the texts and symbol names anew whenever a view asks
 * for a role.
 */
#include "Network/InterfaceListModel.h"

#include "Network/NetworkTexts.h"
#include "Store/Localization.h"

namespace velmora::app {

void InterfaceListModel::setInterfaces(const QList<NetworkInterfaceInfo>& interfaces)
{
    // The whole list is swapped inside a reset, so views drop their indexes instead of keeping
    // ones into the old rows.
    beginResetModel();
    m_interfaces = interfaces;
    endResetModel();
}

int InterfaceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_interfaces.size());
}

QVariant InterfaceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_interfaces.size())
        return {};
    const NetworkInterfaceInfo& interface = m_interfaces[index.row()];
    switch (role) {
    // Both arguments are filled in one pass, so a "%2" inside the display name is left as it is.
    case Qt::DisplayRole: return QStringLiteral("%1 (%2)").arg(interface.displayName, interface.bsdName);
    case AddressRole: return NetworkTexts::addressLine(interface);
    case TotalsRole: return NetworkTexts::totals(interface.bytesIn, interface.bytesOut);
    case ConnectedRole: return interface.isConnected();
    case SymbolRole: return NetworkTexts::interfaceSymbol(interface.kind);
    case StateRole: return interface.isConnected() ? L("Connected") : L("Not connected");
    default: return {};
    }
}

} // namespace velmora::app
