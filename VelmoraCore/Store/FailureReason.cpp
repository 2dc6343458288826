/*
 * Turns failures of sockets, network requests, system calls and caught exceptions into one of a
 * few reasons, and the reason into translated text for the screen. The reasonOf functions sort the
 * raw codes and reasonText() supplies the words. reasonOfErrnoText() and failureDescription() pass
 * a system message to logSystemFailure() before they answer, so the detail that the short reason
 * drops stays in the logs. Until setSystemFailureLog() supplies a diagnostics log, such messages
 * go to the logging category alone.
 */
#include "Store/FailureReason.h"

#include "Platform/PlatformError.h"
#include "Store/DiagnosticsLog.h"
#include "Store/Localization.h"

#include <QLoggingCategory>
#include <QSslSocket>

#include <atomic>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

namespace velmora {

namespace {
// The pointer below is atomic because one thread may report a failure while another sets or clears
// the log.
Q_LOGGING_CATEGORY(failureLog, "local.velmora.app")

std::atomic<DiagnosticsLog*> systemFailureLog{nullptr};
} // namespace

QString reasonText(FailureReason reason)
{
    switch (reason) {
    case FailureReason::connectionRefused: return L("the connection was refused");
    case FailureReason::hostNotFound: return L("the server was not found");
    case FailureReason::timedOut: return L("no answer in time");
    case FailureReason::certificateNotTrusted: return L("the server's certificate is not trusted");
    case FailureReason::secureConnectionFailed: return L("a secure connection could not be set up");
    case FailureReason::notTLS: return L("this port does not speak TLS directly");
    case FailureReason::noNetwork: return L("there is no network connection");
    case FailureReason::connectionClosed: return L("the server closed the connection");
    case FailureReason::hostUnreachable: return L("the server cannot be reached");
    case FailureReason::proxyFailed: return L("the proxy server did not let the connection through");
    case FailureReason::permissionDenied: return L("permission denied");
    case FailureReason::notFound: return L("not found");
    case FailureReason::diskFull: return L("the disk is full");
    case FailureReason::readOnly: return L("the disk is read-only");
    case FailureReason::inUse: return L("it is in use");
    case FailureReason::other: return L("an unexpected error");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point out a newly added one.
    return L("an unexpected error");
}

FailureReason reasonOf(QAbstractSocket::SocketError error)
{
    using E = QAbstractSocket::SocketError;
    switch (error) {
    case E::ConnectionRefusedError: return FailureReason::connectionRefused;
    case E::RemoteHostClosedError: return FailureReason::connectionClosed;
    case E::HostNotFoundError: return FailureReason::hostNotFound;
    case E::SocketAccessError: return FailureReason::permissionDenied;
    case E::SocketTimeoutError: return FailureReason::timedOut;
    case E::NetworkError: return FailureReason::hostUnreachable;
    // The code alone cannot tell a refused certificate from a peer without TLS; the overload that
    // takes the socket can.
    case E::SslHandshakeFailedError: return FailureReason::certificateNotTrusted;
    case E::SslInternalError:
    case E::SslInvalidUserDataError: return FailureReason::secureConnectionFailed;
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyConnectionTimeoutError:
    case E::ProxyNotFoundError:
    case E::ProxyProtocolError:
    case E::ProxyAuthenticationRequiredError: return FailureReason::proxyFailed;
    case E::TemporaryError: return FailureReason::noNetwork;
    default: return FailureReason::other;
    }
}

FailureReason reasonOf(const QAbstractSocket& socket)
{
    const auto* secure = qobject_cast<const QSslSocket*>(&socket);
    if (!secure || socket.error() != QAbstractSocket::SslHandshakeFailedError)
        return reasonOf(socket.error());
    // Verification errors or a received certificate show that the peer does speak TLS, so this
    // test comes before the message is read.
    if (!secure->sslHandshakeErrors().isEmpty() || !secure->peerCertificate().isNull())
        return FailureReason::certificateNotTrusted;
    // No certificate ever came: OpenSSL read the peer's first bytes (a plain
    // greeting such as "* OK") as a TLS record of an unknown version or an
    // impossible length.
    const QString message = socket.errorString();
    // These handshake failures share one error code, so the wording is the only clue left. It is
    // the TLS library's own text: if that changes, the result falls back to
    // secureConnectionFailed, which is vaguer but still true.
    if (message.contains(QLatin1String("wrong version number"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("packet length too long"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("http request"), Qt::CaseInsensitive))
        return FailureReason::notTLS;
    return FailureReason::secureConnectionFailed;
}

FailureReason reasonOf(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::ConnectionRefusedError: return FailureReason::connectionRefused;
    case E::RemoteHostClosedError: return FailureReason::connectionClosed;
    case E::HostNotFoundError: return FailureReason::hostNotFound;
    case E::TimeoutError:
    // Qt ends a request that exceeds its transfer timeout with this code, so it counts as no
    // answer in time. A request the program aborts itself gives the same reason.
    case E::OperationCanceledError: return FailureReason::timedOut;
    case E::SslHandshakeFailedError: return FailureReason::certificateNotTrusted;
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError: return FailureReason::noNetwork;
    case E::UnknownNetworkError: return FailureReason::hostUnreachable;
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
    case E::ProxyAuthenticationRequiredError:
    case E::UnknownProxyError: return FailureReason::proxyFailed;
    // HTTP status errors land here too: a 404 gives other, not notFound.
    default: return FailureReason::other;
    }
}

FailureReason reasonOfErrno(int code)
{
    switch (code) {
    case ECONNREFUSED: return FailureReason::connectionRefused;
    case ETIMEDOUT: return FailureReason::timedOut;
    case ENETDOWN:
    case ENETUNREACH: return FailureReason::noNetwork;
    case EHOSTUNREACH:
    case EHOSTDOWN: return FailureReason::hostUnreachable;
    case ECONNRESET:
    case EPIPE: return FailureReason::connectionClosed;
    case EPERM:
    case EACCES: return FailureReason::permissionDenied;
    case ENOENT:
    case ENODEV:
    case ENXIO: return FailureReason::notFound;
    case ENOSPC:
    // A used-up quota leaves the user no room even when the disk itself has some.
    case EDQUOT: return FailureReason::diskFull;
    case EROFS: return FailureReason::readOnly;
    case EBUSY:
    case ETXTBSY: return FailureReason::inUse;
    default: return FailureReason::other;
    }
}

QString reasonOfErrnoText(int code, const QString& context)
{
    logSystemFailure(context, systemMessage(code));
    return reasonText(reasonOfErrno(code));
}

QString failureDescription(const std::exception& error)
{
    if (const auto* platform = dynamic_cast<const PlatformError*>(&error)) {
        // Logged ahead of the branches, so the domain and code are kept whichever reason is
        // returned.
        logSystemFailure(platform->domain() + u' ' + QString::number(platform->code()) + u':', platform->description());
        if (platform->isPosix())
            return reasonText(reasonOfErrno(platform->code()));
        // An error of another domain may wrap the errno behind it, which tells the user more than
        // other would.
        if (const PlatformError* underlying = platform->underlying(); underlying && underlying->isPosix())
            return reasonText(reasonOfErrno(underlying->code()));
        return reasonText(FailureReason::other);
    }
    // std::system_error derives from std::runtime_error, so it must be tested before the group
    // below, which would drop its code.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        logSystemFailure(QStringLiteral("System error:"), QString::fromLocal8Bit(system->what()));
        const std::error_category& category = system->code().category();
        // Only values of these categories are read as errno. A std::ios_base::failure usually
        // carries 1 from the iostream category, which taken for an errno would be EPERM and show
        // "permission denied".
        if (category == std::generic_category() || category == std::system_category())
            return reasonText(reasonOfErrno(system->code().value()));
        return reasonText(FailureReason::other);
    }
    // The project's own errors (ToolError, MailError, StoreError, …) carry
    // their translated description as what(); a library's exception only an
    // English text.
    if (dynamic_cast<const std::bad_alloc*>(&error) || dynamic_cast<const std::logic_error*>(&error)
        || dynamic_cast<const std::runtime_error*>(&error)) {
        // An error type of the project derived from one of these bases would lose its translated
        // text here, so it must not inherit from them.
        logSystemFailure(QStringLiteral("Unexpected error:"), QString::fromUtf8(error.what()));
        return reasonText(FailureReason::other);
    }
    return QString::fromUtf8(error.what());
}

void logSystemFailure(const QString& context, const QString& systemMessage)
{
    qCWarning(failureLog).noquote() << context << systemMessage;
    // One load serves both the test and the call, so a change in between cannot make the pointer
    // null.
    if (DiagnosticsLog* log = systemFailureLog.load())
        log->warning(QStringLiteral("System"), context + u' ' + systemMessage);
}

void setSystemFailureLog(DiagnosticsLog* log)
{
    // The log is not owned; null detaches it.
    systemFailureLog.store(log);
}

} // namespace velmora
