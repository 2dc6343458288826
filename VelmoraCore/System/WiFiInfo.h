#pragma once

#include "Store/EnumText.h"

#include <QString>

#include <optional>

namespace velmora {

// The current Wi-Fi link. The network name is outside data: plain text only.
struct WiFiInfo {
    enum class Quality { excellent, good, fair, weak };

    int rssi = 0;  // dBm
    int noise = 0; // dBm
    double transmitRate = 0; // Mbit/s
    std::optional<QString> band; // "2.4 GHz", "5 GHz", "6 GHz"
    std::optional<int> channel;
    std::optional<QString> ssid;

    Quality quality() const;
    bool operator==(const WiFiInfo&) const = default;
};

QString toRaw(WiFiInfo::Quality quality);

template <>
QList<WiFiInfo::Quality> allCases<WiFiInfo::Quality>();

} // namespace velmora
