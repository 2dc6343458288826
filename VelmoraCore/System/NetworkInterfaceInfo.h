#pragma once

#include "Store/EnumText.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace velmora {

// One network interface with its addresses and byte counters.
struct NetworkInterfaceInfo {
    enum class Kind { wifi, ethernet, cellular, vpn, other };

    QString bsdName;     // the kernel's name: eth0, wlp2s0, wg0
    QString displayName; // "Wi-Fi", "Ethernet", "VPN (wg0)", else the kernel name
    Kind kind = Kind::other;
    bool isUp = false;   // up and running
    QStringList ipv4;
    QStringList ipv6;    // without the "%zone" suffix; link-local ones included
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;

    QString id() const { return bsdName; }
    // Up with an IPv4 address or an IPv6 address that is not link-local.
    bool isConnected() const;
    bool operator==(const NetworkInterfaceInfo&) const = default;
};

QString toRaw(NetworkInterfaceInfo::Kind kind);

template <>
QList<NetworkInterfaceInfo::Kind> allCases<NetworkInterfaceInfo::Kind>();

} // namespace velmora
