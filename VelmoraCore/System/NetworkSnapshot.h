#pragma once

#include "System/NetworkInterfaceInfo.h"
#include "System/WiFiInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// The machine's network state at one moment (NetworkInfo::snapshot()).
struct NetworkSnapshot {
    QList<NetworkInterfaceInfo> interfaces;
    std::optional<QString> gateway;          // the default route's router
    std::optional<QString> gatewayInterface; // the interface that carries it
    QStringList dnsServers;
    std::optional<WiFiInfo> wifi;

    // The interface of the default route, else the first connected one
    // that is no VPN; absent when there is none.
    std::optional<NetworkInterfaceInfo> primary() const;
    bool operator==(const NetworkSnapshot&) const = default;
};

} // namespace velmora
