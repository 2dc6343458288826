#pragma once

#include <QAbstractSocket>
#include <QNetworkReply>
#include <QString>

#include <exception>

namespace velmora {

class DiagnosticsLog;

// Why an operation on the network or on a file failed, in the terms a user
// is told: a closed set mapped from the error's kind (a socket error, a
// network-request error, an errno value), never the system's own message,
// which is English whatever the interface language and goes to the log only.
enum class FailureReason {
    connectionRefused,
    hostNotFound,
    timedOut,
    certificateNotTrusted,
    secureConnectionFailed,
    // The port answered in plain text where TLS was expected: no certificate
    // was ever received.
    notTLS,
    noNetwork,
    connectionClosed,
    hostUnreachable,
    proxyFailed,
    permissionDenied,
    notFound,
    diskFull,
    readOnly,
    inUse,
    other,
};

// The reason as a short clause through L ("the connection was refused"),
// written to follow a colon: "Could not connect to the mail server: %@".
QString reasonText(FailureReason reason);

FailureReason reasonOf(QAbstractSocket::SocketError error);
// The socket's last error; for a TLS handshake that failed, whether the
// certificate was refused, the peer answered without TLS, or the
// negotiation failed otherwise.
FailureReason reasonOf(const QAbstractSocket& socket);
FailureReason reasonOf(QNetworkReply::NetworkError error);
FailureReason reasonOfErrno(int code);

// The reason of an errno value as text; the system's message for it goes to
// the log with `context`.
QString reasonOfErrnoText(int code, const QString& context);

// What a screen shows for any failure caught at a model's boundary: the
// project's own errors give their translated description; a platform error
// or a std::system_error gives its errno's reason; anything else gives
// "an unexpected error". A system message is logged, never returned.
QString failureDescription(const std::exception& error);

// Notes the system's own message of a failure in the system log (the
// "local.velmora.app" category), with what was being done, and as a warning
// in the diagnostics log set below, where the user can read it; the screen
// shows the reason's text instead. Safe from any thread.
void logSystemFailure(const QString& context, const QString& systemMessage);

// The diagnostics log that logSystemFailure() also writes to (none: the
// system log only). The entry point sets the application's log; the log
// must outlive every later call. Safe from any thread.
void setSystemFailureLog(DiagnosticsLog* log);

} // namespace velmora
