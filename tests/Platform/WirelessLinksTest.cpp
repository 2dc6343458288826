/*
 * Tests the decoding of nl80211 replies and the joining of decoded replies into a link, using byte
 * arrays built by hand in place of a kernel's answers. attribute encodes a single netlink
 * attribute, number and nested build on it, and interfaceReply and stationReply chain the results
 * into whole messages for parseInterface and parseStation. link is tested on values that are
 * already decoded. Only the last test calls current, and so depends on the machine it runs on.
 */
#include "Platform/WirelessLinks.h"

#include <QDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <linux/netlink.h>
#include <linux/nl80211.h>

using namespace velmora;
using namespace velmora::WirelessLinks;

namespace {

// Netlink attributes as the kernel lays them out: length and type (16 bits
// each, host order), the payload, padding to four bytes.
QByteArray attribute(quint16 type, const QByteArray& payload)
{
    QByteArray bytes(4, '\0');
    // The length covers header and payload but not the padding: a name of 7 bytes is recorded as
    // 11 and occupies 12.
    qToUnaligned<quint16>(quint16(NLA_HDRLEN + payload.size()), bytes.data());
    qToUnaligned<quint16>(type, bytes.data() + 2);
    bytes += payload;
    // The next attribute must begin at a multiple of four, or a reader would take padding for a
    // header. A one-byte value fills 5 bytes and is padded to 8.
    while (bytes.size() % NLA_ALIGNTO)
        bytes += '\0';
    return bytes;
}

// T fixes the width of the payload, so callers spell it out to match the attribute. The refusal
// test uses a narrower type on purpose to get an index that is too short.
template <typename T>
QByteArray number(quint16 type, T value)
{
    QByteArray payload(sizeof(T), '\0');
    qToUnaligned<T>(value, payload.data());
    return attribute(type, payload);
}

QByteArray nested(quint16 type, const QByteArray& inner)
{
    // The flag is a high bit inside the type field, so a reader has to mask it off before
    // comparing types.
    return attribute(type | NLA_F_NESTED, inner);
}

// A GET_INTERFACE reply of a station interface as a 6.1 kernel sends it.
QByteArray interfaceReply(const QByteArray& ssid)
{
    // The name is given 7 bytes for six letters because the kernel sends the terminating zero too.
    // The SSID at the end carries none; its length alone ends it.
    return number<quint32>(NL80211_ATTR_IFINDEX, 3) + attribute(NL80211_ATTR_IFNAME, QByteArray("wlp2s0", 7))
           + number<quint32>(NL80211_ATTR_WIPHY, 0) + number<quint32>(NL80211_ATTR_IFTYPE, NL80211_IFTYPE_STATION)
           + number<quint64>(NL80211_ATTR_WDEV, 1)
           + attribute(NL80211_ATTR_MAC, QByteArray::fromHex("a0b1c2d3e4f5"))
           + number<quint32>(NL80211_ATTR_GENERATION, 9) + number<quint8>(NL80211_ATTR_4ADDR, 0)
           + number<quint32>(NL80211_ATTR_WIPHY_FREQ, 5180) + number<quint32>(NL80211_ATTR_CHANNEL_WIDTH, 3)
           + number<quint32>(NL80211_ATTR_CENTER_FREQ1, 5210) + attribute(NL80211_ATTR_SSID, ssid);
}

QByteArray stationReply(const QByteArray& rate, std::optional<qint8> signal)
{
    QByteArray info = number<quint32>(NL80211_STA_INFO_INACTIVE_TIME, 120) + number<quint64>(NL80211_STA_INFO_RX_BYTES64, 1234);
    // The signal travels as an unsigned byte holding a signed value: -56 is stored as 200, and the
    // parser must turn it back.
    if (signal)
        info += number<quint8>(NL80211_STA_INFO_SIGNAL, quint8(*signal));
    // Tests for null and not for empty, so passing {} as the rate leaves the attribute out
    // altogether.
    if (!rate.isNull())
        info += nested(NL80211_STA_INFO_TX_BITRATE, rate);
    return number<quint32>(NL80211_ATTR_IFINDEX, 3) + attribute(NL80211_ATTR_MAC, QByteArray::fromHex("a0b1c2d3e4f5"))
           + nested(NL80211_ATTR_STA_INFO, info);
}

} // namespace

TEST(WirelessLinks, InterfaceReplies)
{
    const auto reply = parseInterface(interfaceReply("Café \xe2\x98\x95"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, (InterfaceReply{3, QStringLiteral("wlp2s0"), NL80211_IFTYPE_STATION,
                                      QStringLiteral(u"Café ☕"), 5180}));

    // Not associated: no frequency, no SSID.
    const QByteArray idle = number<quint32>(NL80211_ATTR_IFINDEX, 4) + attribute(NL80211_ATTR_IFNAME, QByteArray("wlan1", 6))
                            + number<quint32>(NL80211_ATTR_IFTYPE, NL80211_IFTYPE_STATION);
    EXPECT_EQ(parseInterface(idle), (InterfaceReply{4, QStringLiteral("wlan1"), NL80211_IFTYPE_STATION, {}, {}}));

    // Each row lacks something a reply cannot do without. The cut one keeps 6 bytes of an index
    // attribute whose header announces 8, so the parser must check the length before reading the
    // payload.
    struct Refused {
        const char* name;
        QByteArray bytes;
    } refused[] = {
        {"nothing", {}},
        {"no index", attribute(NL80211_ATTR_IFNAME, QByteArray("wlan0", 6))},
        {"no name", number<quint32>(NL80211_ATTR_IFINDEX, 3)},
        {"an empty name", number<quint32>(NL80211_ATTR_IFINDEX, 3) + attribute(NL80211_ATTR_IFNAME, QByteArray(1, '\0'))},
        {"a short index", number<quint16>(NL80211_ATTR_IFINDEX, 3) + attribute(NL80211_ATTR_IFNAME, QByteArray("wlan0", 6))},
        {"a cut attribute", interfaceReply("x").left(6)},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(parseInterface(r.bytes), std::nullopt);
    }
}

TEST(WirelessLinks, NetworkNamesAreOutsideData)
{
    // An SSID has at most 32 bytes, so 33 are refused and not shortened; empty or all-zero names
    // mean a hidden network. Control characters are dropped one by one, which is why the printable
    // "[31m" remains, and a byte that is not UTF-8 becomes U+FFFD. The literal with \x9b is split
    // because the hex escape would otherwise swallow the following b.
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QString> expected;
    } cases[] = {
        {"plain", "HomeNet", QStringLiteral("HomeNet")},
        {"32 bytes", QByteArray(32, 'a'), QString(32, u'a')},
        {"33 bytes", QByteArray(33, 'a'), std::nullopt},
        {"hidden: empty", QByteArray(), std::nullopt},
        {"hidden: zero bytes", QByteArray(8, '\0'), std::nullopt},
        {"terminal escapes", "\x1b[31mred\r\n", QStringLiteral("[31mred")},
        {"C1 controls", "a\xc2\x9b" "b", QStringLiteral("ab")},
        {"not UTF-8", "caf\xe9", QStringLiteral(u"caf\uFFFD")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ssidText(c.bytes), c.expected);
    }
}

TEST(WirelessLinks, StationReplies)
{
    // Rates arrive in units of 100 kbit/s, so 8667 becomes 866.7 Mbit/s. 72060 does not fit into
    // 16 bits and comes in the wide attribute alone. A signal of 0 counts as no reading, yet still
    // gives a reply with both fields empty; only a message without station information gives none.
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<StationReply> expected;
    } cases[] = {
        {"both rates", stationReply(number<quint16>(NL80211_RATE_INFO_BITRATE, 8667) + number<quint32>(NL80211_RATE_INFO_BITRATE32, 8667)
                                        + number<quint8>(NL80211_RATE_INFO_MCS, 9),
                                    -56),
         StationReply{-56, 866.7}},
        {"only the wide rate", stationReply(number<quint32>(NL80211_RATE_INFO_BITRATE32, 72060), -40), StationReply{-40, 7206.0}},
        {"only the narrow rate", stationReply(number<quint16>(NL80211_RATE_INFO_BITRATE, 540), -80), StationReply{-80, 54.0}},
        {"no rate", stationReply({}, -67), StationReply{-67, {}}},
        {"no signal", stationReply(number<quint16>(NL80211_RATE_INFO_BITRATE, 10), std::nullopt), StationReply{{}, 1.0}},
        {"a signal of 0", stationReply({}, 0), StationReply{{}, {}}},
        {"no station information", number<quint32>(NL80211_ATTR_IFINDEX, 3), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseStation(c.bytes), c.expected);
    }
}

TEST(WirelessLinks, LinkOfAStationWithItsAccessPoint)
{
    const InterfaceReply station{3, QStringLiteral("wlp2s0"), NL80211_IFTYPE_STATION, QStringLiteral("HomeNet"), 2437};
    const QList<StationReply> accessPoint{{-61, 144.4}};
    EXPECT_EQ(link(station, accessPoint), (WirelessLink{QStringLiteral("wlp2s0"), QStringLiteral("HomeNet"), 2437, -61, 144.4}));
    EXPECT_EQ(link(station, {}), std::nullopt); // not associated
    // Only the type differs from the station that was accepted, so the refusal can have no other
    // cause.
    InterfaceReply hotspot = station;
    hotspot.type = NL80211_IFTYPE_AP;
    EXPECT_EQ(link(hotspot, accessPoint), std::nullopt);
}

TEST(WirelessLinks, NoWirelessDeviceGivesNoLink)
{
    // The kernel lists its registered radios in this folder. Where there is one, an empty result
    // cannot be expected, so the test is skipped and not failed.
    if (!QDir(QStringLiteral("/sys/class/ieee80211")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        GTEST_SKIP() << "this machine has a Wi-Fi device";
    EXPECT_EQ(current(), QList<WirelessLink>{});
}
