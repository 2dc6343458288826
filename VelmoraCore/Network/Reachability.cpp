#include "Network/Reachability.h"

#include "Network/OnceFlag.h"
#include "Store/FailureReason.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::Reachability {

namespace {

int milliseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return int(std::min(seconds * 1000.0, double(std::numeric_limits<int>::max())));
}

// The HTTP status of `reply`, or 0 when no HTTP answer arrived.
int statusOf(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

WebResult judge(const ConnectivityCheck& check, int status, const QByteArray& body)
{
    return check.isExpected(status, body) ? WebResult::ok() : WebResult::loginPage();
}

} // namespace

bool tcp(const QString& host, std::uint16_t port, double timeoutSeconds)
{
    return connectMs(host, port, timeoutSeconds).has_value();
}

std::optional<double> connectMs(const QString& host, std::uint16_t port, double timeoutSeconds)
{
    if (port == 0)
        return std::nullopt;
    QTcpSocket socket;
    // The handshake is timed from the moment the lookup has ended; in
    // blocking use the socket signals its states on this thread.
    QElapsedTimer handshake;
    QObject::connect(&socket, &QAbstractSocket::stateChanged, [&handshake](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::ConnectingState && !handshake.isValid())
            handshake.start();
    });
    socket.connectToHost(host, port);
    const bool connected = socket.waitForConnected(milliseconds(timeoutSeconds));
    const std::optional<double> elapsed =
        connected && handshake.isValid() ? std::optional<double>(double(handshake.nsecsElapsed()) / 1e6) : std::nullopt;
    socket.abort();
    return elapsed;
}

WebResult web(const ConnectivityCheck& check, double timeoutSeconds)
{
    const int budget = milliseconds(timeoutSeconds);
    QEventLoop loop;
    QNetworkAccessManager manager;
    QNetworkRequest request(check.url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // Restarts with every byte; the deadline below bounds the whole fetch.
    request.setTransferTimeout(std::max(budget, 1));

    QNetworkReply* reply = manager.get(request);
    QByteArray body;
    OnceFlag once;
    WebResult result = WebResult::failed({});
    // abort() below emits finished() again, synchronously: the flag keeps
    // the first verdict.
    const auto finish = [&](const WebResult& verdict) {
        if (!once.claim())
            return;
        result = verdict;
        reply->abort();
        loop.quit();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body += reply->read(maxBodyBytes - body.size());
        if (body.size() >= maxBodyBytes)
            finish(judge(check, statusOf(*reply), body));
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
        if (reply->isOpen()) // closed when abort() below finished it
            body += reply->read(maxBodyBytes - body.size());
        const int status = statusOf(*reply);
        if (status > 0) // an HTTP answer, Qt's 4xx/5xx errors included
            finish(judge(check, status, body));
        else {
            // The system's own message is English: the log keeps it, the
            // check shows the reason.
            logSystemFailure(QStringLiteral("Web check:"), reply->errorString());
            finish(WebResult::failed(reasonText(reasonOf(reply->error()))));
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        const int status = statusOf(*reply);
        if (status > 0)
            finish(judge(check, status, body));
        else
            finish(WebResult::failed(reasonText(FailureReason::timedOut)));
    });
    deadline.start(budget);
    // The reply's signals are queued until the loop runs.
    loop.exec();
    delete reply;
    return result;
}

} // namespace velmora::Reachability
