/*
 * Asks the kernel over generic netlink for its wireless interfaces and, for those in station mode,
 * for their stations, then joins the two into links. current() sends the requests through dump(),
 * which copies the attribute bytes of the replies out of libnl's messages; parseInterface() and
 * parseStation() work on those copies and need no socket. One socket serves the requests in turn,
 * so a dump is read to its end before the next is sent. A failed request gives an empty list, not
 * an error.
 */
#include "Platform/WirelessLinks.h"

#include <linux/nl80211.h>
#include <netlink/attr.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>

#include <sys/socket.h>
#include <sys/time.h>

#include <memory>

namespace velmora::WirelessLinks {

namespace {

// Bit rates come in units of 100 kbit/s.
constexpr double mbpsPerRateUnit = 0.1;

// The deleters let unique_ptr release the libnl objects on the early returns below.
struct SocketDeleter {
    void operator()(nl_sock* socket) const { nl_socket_free(socket); }
};
struct MessageDeleter {
    void operator()(nl_msg* message) const { nlmsg_free(message); }
};
struct CallbackDeleter {
    void operator()(nl_cb* callback) const { nl_cb_put(callback); }
};

// The attributes of `bytes` by type; false when malformed.
template <std::size_t N>
bool parse(nlattr* (&table)[N], const QByteArray& bytes)
{
    // nla_parse only reads the buffer; its interface is not const.
    auto* head = reinterpret_cast<nlattr*>(const_cast<char*>(bytes.constData()));
    // The table has a slot for each type from 0 to the highest, so the highest type is N - 1.
    // Slots of absent attributes end up null, which is what the callers test.
    return nla_parse(table, int(N) - 1, head, int(bytes.size()), nullptr) == 0;
}

template <std::size_t N>
bool parseNested(nlattr* (&table)[N], nlattr* attribute)
{
    return nla_parse_nested(table, int(N) - 1, attribute, nullptr) == 0;
}

// Fixed-size payloads shorter than their type are refused, not read past.
std::optional<quint32> u32(const nlattr* attribute)
{
    if (!attribute || nla_len(attribute) < int(sizeof(quint32)))
        return std::nullopt;
    return nla_get_u32(const_cast<nlattr*>(attribute));
}

std::optional<quint16> u16(const nlattr* attribute)
{
    if (!attribute || nla_len(attribute) < int(sizeof(quint16)))
        return std::nullopt;
    return nla_get_u16(const_cast<nlattr*>(attribute));
}

std::optional<qint8> s8(const nlattr* attribute)
{
    if (!attribute || nla_len(attribute) < 1)
        return std::nullopt;
    return qint8(nla_get_u8(const_cast<nlattr*>(attribute)));
}

// Copies the payload, so the result does not depend on the buffer the attribute points into. The
// attribute must not be null; parseInterface() checks the slot before each call.
QByteArray payload(const nlattr* attribute)
{
    return QByteArray(static_cast<const char*>(nla_data(attribute)), nla_len(attribute));
}

// libnl calls this for each valid message of a dump, with the list of replies as the argument. The
// bytes are copied because the message is freed after the callback. The zeros say that nl80211
// puts no header of its own before the attributes.
int collect(nl_msg* message, void* argument)
{
    auto* replies = static_cast<QList<QByteArray>*>(argument);
    auto* header = static_cast<genlmsghdr*>(nlmsg_data(nlmsg_hdr(message)));
    replies->append(QByteArray(reinterpret_cast<const char*>(genlmsg_attrdata(header, 0)), genlmsg_attrlen(header, 0)));
    return NL_OK;
}

// The attribute streams of every reply to one dump request; empty when the
// request fails.
QList<QByteArray> dump(nl_sock* socket, int family, quint8 command, std::optional<quint32> interfaceIndex)
{
    const std::unique_ptr<nl_msg, MessageDeleter> message(nlmsg_alloc());
    if (!message || !genlmsg_put(message.get(), NL_AUTO_PORT, NL_AUTO_SEQ, family, 0, NLM_F_DUMP, command, 0))
        return {};
    if (interfaceIndex && nla_put_u32(message.get(), NL80211_ATTR_IFINDEX, *interfaceIndex) < 0)
        return {};
    const std::unique_ptr<nl_cb, CallbackDeleter> callback(nl_cb_alloc(NL_CB_DEFAULT));
    if (!callback)
        return {};
    QList<QByteArray> replies;
    // The callback set holds a bare pointer to the local list, so the list has to live until
    // nl_recvmsgs() returns.
    nl_cb_set(callback.get(), NL_CB_VALID, NL_CB_CUSTOM, collect, &replies);
    if (nl_send_auto(socket, message.get()) < 0)
        return {};
    // Reads until the dump's last part; an error reply ends it with what came.
    if (nl_recvmsgs(socket, callback.get()) < 0)
        return {};
    return replies;
}

} // namespace

// The length is checked on the raw bytes, before decoding. Control characters go first and the
// blank test follows, so ten zero bytes leave an empty text and give nothing. Trimming serves only
// that test: a name with spaces at its ends keeps them.
std::optional<QString> ssidText(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > maximumSsidBytes)
        return std::nullopt;
    QString text = QString::fromUtf8(bytes);
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    if (text.trimmed().isEmpty())
        return std::nullopt; // a hidden network sends zero bytes
    return text;
}

std::optional<InterfaceReply> parseInterface(const QByteArray& attributes)
{
    nlattr* table[NL80211_ATTR_MAX + 1] = {};
    if (!parse(table, attributes))
        return std::nullopt;
    const auto index = u32(table[NL80211_ATTR_IFINDEX]);
    const nlattr* name = table[NL80211_ATTR_IFNAME];
    if (!index || !name || nla_len(name) < 1)
        return std::nullopt;
    InterfaceReply reply;
    reply.index = *index;
    // The kernel sends the name with its terminating zero.
    QByteArray nameBytes = payload(name);
    if (const qsizetype zero = nameBytes.indexOf('\0'); zero >= 0)
        nameBytes.truncate(zero);
    reply.name = QString::fromUtf8(nameBytes);
    if (reply.name.isEmpty())
        return std::nullopt;
    // Without a type the reply keeps the default 0, which is not the station type, so current()
    // passes over it.
    reply.type = u32(table[NL80211_ATTR_IFTYPE]).value_or(reply.type);
    if (table[NL80211_ATTR_SSID])
        reply.ssid = ssidText(payload(table[NL80211_ATTR_SSID]));
    if (const auto frequency = u32(table[NL80211_ATTR_WIPHY_FREQ]); frequency && *frequency > 0)
        reply.frequencyMHz = int(*frequency);
    return reply;
}

std::optional<StationReply> parseStation(const QByteArray& attributes)
{
    nlattr* table[NL80211_ATTR_MAX + 1] = {};
    if (!parse(table, attributes) || !table[NL80211_ATTR_STA_INFO])
        return std::nullopt;
    nlattr* info[NL80211_STA_INFO_MAX + 1] = {};
    if (!parseNested(info, table[NL80211_ATTR_STA_INFO]))
        return std::nullopt;
    StationReply reply;
    // The signal is a signed byte in dBm: 0xC4 is 196 as an unsigned byte and -60 as qint8. Zero
    // or more counts as no reading.
    if (const auto signal = s8(info[NL80211_STA_INFO_SIGNAL]); signal && *signal < 0)
        reply.signalDbm = *signal;
    nlattr* rate[NL80211_RATE_INFO_MAX + 1] = {};
    // A missing or malformed rate leaves only the rate absent; the signal is still reported. A raw
    // value of 8667 becomes 866.7 Mbit/s.
    if (info[NL80211_STA_INFO_TX_BITRATE] && parseNested(rate, info[NL80211_STA_INFO_TX_BITRATE])) {
        // The 32-bit rate holds what the 16-bit one cannot (above 6.5 Gbit/s).
        if (const auto wide = u32(rate[NL80211_RATE_INFO_BITRATE32]); wide && *wide > 0)
            reply.transmitRateMbps = *wide * mbpsPerRateUnit;
        else if (const auto narrow = u16(rate[NL80211_RATE_INFO_BITRATE]); narrow && *narrow > 0)
            reply.transmitRateMbps = *narrow * mbpsPerRateUnit;
    }
    return reply;
}

std::optional<WirelessLink> link(const InterfaceReply& interface, const QList<StationReply>& stations)
{
    if (interface.type != NL80211_IFTYPE_STATION || stations.isEmpty())
        return std::nullopt;
    const StationReply& station = stations.first();
    return WirelessLink{interface.name, interface.ssid, interface.frequencyMHz, station.signalDbm,
                        station.transmitRateMbps};
}

QList<WirelessLink> current()
{
    const std::unique_ptr<nl_sock, SocketDeleter> socket(nl_socket_alloc());
    if (!socket || genl_connect(socket.get()) < 0)
        return {};
    // A dump ends with its last part; an acknowledgement after it would be
    // left in the socket for the next request.
    nl_socket_disable_auto_ack(socket.get());
    // timeval takes whole seconds and the rest in microseconds: 2000 ms gives 2 and 0. The limit
    // holds for each wait on the socket, not for a dump as a whole.
    const timeval limit{replyTimeoutMs / 1000, (replyTimeoutMs % 1000) * 1000};
    ::setsockopt(nl_socket_get_fd(socket.get()), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // The kernel assigns the family number at run time, so it is looked up by name.
    const int family = genl_ctrl_resolve(socket.get(), NL80211_GENL_NAME);
    if (family < 0)
        return {};
    QList<WirelessLink> links;
    // The interface replies are all in memory before the first pass, so the station requests
    // inside the loop can use the same socket.
    for (const QByteArray& attributes : dump(socket.get(), family, NL80211_CMD_GET_INTERFACE, std::nullopt)) {
        const std::optional<InterfaceReply> interface = parseInterface(attributes);
        if (!interface || interface->type != NL80211_IFTYPE_STATION)
            continue;
        QList<StationReply> stations;
        for (const QByteArray& reply : dump(socket.get(), family, NL80211_CMD_GET_STATION, interface->index)) {
            // A malformed station reply is dropped. If none remains, link() gives nothing and the
            // interface is left out.
            if (const auto station = parseStation(reply))
                stations.append(*station);
        }
        if (const auto found = link(*interface, stations))
            links.append(*found);
    }
    return links;
}

} // namespace velmora::WirelessLinks
