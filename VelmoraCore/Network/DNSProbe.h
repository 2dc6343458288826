#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Name resolution as the network doctor measures it: through the system's
// resolver, and by asking one DNS server directly with a hand-built A query
// over UDP. Stateless; every function is safe from any thread, blocks its
// caller at most until its deadline, never throws and logs nothing.
namespace velmora::DNSProbe {

inline constexpr int maxLabelBytes = 63;
inline constexpr int headerBytes = 12;
inline constexpr std::uint16_t defaultPort = 53;
inline constexpr std::uint16_t typeA = 1;
inline constexpr std::uint16_t classIN = 1;
inline constexpr std::uint16_t recursionDesired = 0x0100;
// Largest DNS message over UDP without extensions; a longer reply is cut.
inline constexpr int maxReplyBytes = 512;
// The service asked of getaddrinfo.
inline constexpr auto lookupService = "443";

// The standard A query (RFC 1035, recursion desired, no EDNS) for `host`
// with `id`: labels split at ".", empty ones dropped, written as their UTF-8
// bytes unchanged. Absent when a label is longer than 63 bytes; a host of no
// labels asks for the root.
std::optional<QByteArray> query(const QString& host, std::uint16_t id);

// The answer count of a valid reply to the query with `id`: at least 12
// bytes, the same id, QR set and RCODE 0. Only the header is read: no name
// is walked and no compression pointer followed.
std::optional<int> answers(const QByteArray& reply, std::uint16_t id);

// Sends one A query for `host` to `server` (an IPv4 literal; anything else
// gives no value without sending) on `port`, from a UDP socket connected to
// that address, so datagrams from any other sender never reach it. Gives
// the milliseconds until a reply with at least one answer, or no value: a
// failing or mismatching reply, an error code, no answers, or no reply by
// `timeoutSeconds` (steady clock). Only one datagram is read. The query id
// is drawn from the system's random source, 1 to 65535.
std::optional<double> ask(const QString& server, const QString& host, double timeoutSeconds,
                          std::uint16_t port = defaultPort);

struct Lookup {
    bool ok = false;
    double ms = 0; // measured whether or not the lookup succeeded
    bool operator==(const Lookup&) const = default;
};

// Resolves `host` through getaddrinfo (any family, stream sockets, service
// "443"), exactly as applications see it. No time-out of its own: as long
// as the system resolver takes.
Lookup systemLookup(const QString& host);

} // namespace velmora::DNSProbe
