#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// The link of one associated Wi-Fi station interface as nl80211 reports it.
// The network name is outside data: decoded as UTF-8 with control
// characters removed, absent when hidden or longer than the 32 bytes an
// SSID may hold. A plain value.
struct WirelessLink {
    QString interface;
    std::optional<QString> ssid;
    std::optional<int> frequencyMHz;
    std::optional<int> signalDbm;
    std::optional<double> transmitRateMbps;

    bool operator==(const WirelessLink&) const = default;
};

// Reads the Wi-Fi links over nl80211 (generic netlink, libnl-genl-3). Needs
// no privilege. Never throws; safe from any thread (each call opens its own
// socket).
namespace WirelessLinks {

// Longest SSID of the standard, in bytes.
inline constexpr qsizetype maximumSsidBytes = 32;
// A reply the kernel does not finish within this time ends the reading.
inline constexpr int replyTimeoutMs = 2000;

// The associated station interfaces in the kernel's order; empty without
// the nl80211 family (no cfg80211 driver loaded) or without an associated
// interface.
QList<WirelessLink> current();

// One interface of a GET_INTERFACE reply, from the attributes after the
// generic netlink header.
struct InterfaceReply {
    quint32 index = 0;
    QString name;
    quint32 type = 0; // nl80211_iftype
    std::optional<QString> ssid;
    std::optional<int> frequencyMHz;

    bool operator==(const InterfaceReply&) const = default;
};
// Absent when the index or the name is missing.
std::optional<InterfaceReply> parseInterface(const QByteArray& attributes);

// The station of a GET_STATION reply: the signal of the access point and
// the current transmit rate.
struct StationReply {
    std::optional<int> signalDbm;
    std::optional<double> transmitRateMbps;

    bool operator==(const StationReply&) const = default;
};
// Absent when the station information is missing.
std::optional<StationReply> parseStation(const QByteArray& attributes);

// The link of a station interface and the first of its station replies;
// absent for an interface of another type or without a station (not
// associated).
std::optional<WirelessLink> link(const InterfaceReply& interface, const QList<StationReply>& stations);

// The network name from the raw SSID bytes; see WirelessLink.
std::optional<QString> ssidText(const QByteArray& bytes);

} // namespace WirelessLinks

} // namespace velmora
