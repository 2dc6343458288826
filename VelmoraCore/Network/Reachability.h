#pragma once

#include "Network/ConnectivityCheck.h"

#include <QString>

#include <cstdint>
#include <optional>

// The network doctor's two probes of the way out of the local network.
// Stateless; each call blocks its caller up to its own deadline (steady
// clock), never throws and logs nothing. Call them off the main thread: `web`
// runs a local event loop of its own.
namespace velmora::Reachability {

// Most body bytes `web` reads; the verdict never needs more.
inline constexpr qint64 maxBodyBytes = 64 * 1024;

// Whether a TCP handshake with `host` (a name or an address) on `port`
// completes within `timeoutSeconds`; nothing is sent. A refusal gives false
// at once.
bool tcp(const QString& host, std::uint16_t port, double timeoutSeconds);

// The milliseconds a TCP handshake with `host` on `port` took, the name's
// lookup not counted: one round trip, where ping is blocked. Absent when the
// lookup or the handshake fails or does not end within `timeoutSeconds`;
// nothing is sent.
std::optional<double> connectMs(const QString& host, std::uint16_t port, double timeoutSeconds);

class WebResult {
public:
    enum class Kind { ok, loginPage, failed };

    static WebResult ok() { return WebResult(Kind::ok, {}); }
    static WebResult loginPage() { return WebResult(Kind::loginPage, {}); }
    // `reason` is the failure's reason in the interface language (FailureReason).
    static WebResult failed(const QString& reason) { return WebResult(Kind::failed, reason); }

    Kind kind() const { return m_kind; }
    const QString& reason() const { return m_reason; }
    bool operator==(const WebResult&) const = default;

private:
    WebResult(Kind kind, QString reason) : m_kind(kind), m_reason(std::move(reason)) {}
    Kind m_kind;
    QString m_reason;
};

// Fetches the connectivity check's page with a plain GET on a fresh network
// manager (nothing cached, no cookies or credentials kept; Qt's default
// redirects, which follow plain-HTTP redirects). `ok` when the final answer
// is the one the check expects (ConnectivityCheck::isExpected); any other
// HTTP answer, error statuses included, is `loginPage`; only a transport
// failure is `failed`. At most 64 KiB of the body are read, and the call ends
// at `timeoutSeconds` even while a server keeps trickling bytes.
WebResult web(const ConnectivityCheck& check, double timeoutSeconds);

} // namespace velmora::Reachability
