/*
 * Measures name resolution in two ways. ask() builds a packet with query(), sends it to one server
 * over UDP, waits within a time budget and has answers() judge the reply, while systemLookup()
 * times getaddrinfo. The id drawn in ask() links the two packets: it is written into the query and
 * must come back in the reply.
 */
#include "Network/DNSProbe.h"

#include "Platform/UniqueFd.h"
#include "System/Ping.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cerrno>
#include <cmath>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace velmora::DNSProbe {

namespace {

void appendBigEndian(QByteArray& bytes, std::uint16_t value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xff));
}

std::uint16_t readBigEndian(const QByteArray& bytes, int offset)
{
    // The casts to unsigned matter: where char is signed, a byte of 0x80 or more would be
    // sign-extended and spoil the upper bits. The caller must make sure that offset + 1 is inside
    // the array.
    return std::uint16_t((std::uint8_t(bytes[offset]) << 8) | std::uint8_t(bytes[offset + 1]));
}

double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

std::optional<QByteArray> query(const QString& host, std::uint16_t id)
{
    QByteArray message;
    appendBigEndian(message, id);
    appendBigEndian(message, recursionDesired);
    appendBigEndian(message, 1); // QDCOUNT
    appendBigEndian(message, 0); // ANCOUNT
    appendBigEndian(message, 0); // NSCOUNT
    appendBigEndian(message, 0); // ARCOUNT
    // Each label is written as a length byte and its bytes, so "a.example" becomes 1 "a" 7
    // "example", and the zero byte after the loop ends the name.
    for (const QString& label : host.split(u'.', Qt::SkipEmptyParts)) {
        const QByteArray bytes = label.toUtf8();
        // DNS reserves the two top bits of the length byte, which leaves six bits and a maximum of
        // 63.
        if (bytes.size() > maxLabelBytes)
            return std::nullopt;
        message.append(char(bytes.size()));
        message.append(bytes);
    }
    message.append('\0');
    appendBigEndian(message, typeA);
    appendBigEndian(message, classIN);
    return message;
}

std::optional<int> answers(const QByteArray& reply, std::uint16_t id)
{
    // The length check comes first because the reads below go up to byte 7 without checks of their
    // own.
    if (reply.size() < headerBytes)
        return std::nullopt;
    if (readBigEndian(reply, 0) != id)
        return std::nullopt;
    if ((std::uint8_t(reply[2]) & 0x80) == 0) // QR: a response
        return std::nullopt;
    if ((std::uint8_t(reply[3]) & 0x0f) != 0) // RCODE
        return std::nullopt;
    return int(readBigEndian(reply, 6));
}

std::optional<double> ask(const QString& server, const QString& host, double timeoutSeconds, std::uint16_t port)
{
    const std::optional<QString> address = Ping::canonicalIPv4(server);
    if (!address)
        return std::nullopt;
    // bounded(65535) gives 0 to 65534, so adding 1 yields 1 to 65535.
    const auto id = std::uint16_t(QRandomGenerator::system()->bounded(65535) + 1);
    const std::optional<QByteArray> message = query(host, id);
    if (!message)
        return std::nullopt;

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (::inet_pton(AF_INET, address->toLatin1().constData(), &peer.sin_addr) != 1)
        return std::nullopt;

    QElapsedTimer clock;
    // Started before the socket is opened, so setting it up counts towards both the budget and the
    // reported time.
    clock.start();
    // A timeout that is not finite or not positive becomes a budget of 0: the query is still sent,
    // but the loop below gives up at once.
    const qint64 budgetNs = std::isfinite(timeoutSeconds) && timeoutSeconds > 0 ? qint64(timeoutSeconds * 1e9) : 0;
    UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket.isOpen())
        return std::nullopt;
    // Connected: the kernel drops datagrams from any other address and port.
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0)
        return std::nullopt;
    if (::send(socket.get(), message->constData(), size_t(message->size()), MSG_NOSIGNAL) < 0)
        return std::nullopt;

    for (;;) {
        // Recomputed on each turn, so a wait interrupted by a signal resumes with the remaining
        // time, not the full timeout.
        const qint64 leftNs = budgetNs - clock.nsecsElapsed();
        if (leftNs <= 0)
            return std::nullopt;
        pollfd wait{socket.get(), POLLIN, 0};
        // Rounded up to whole milliseconds: with 0.4 ms left, poll waits 1 ms instead of returning
        // immediately.
        const int ready = ::poll(&wait, 1, int((leftNs + 999'999) / 1'000'000));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        break;
    }
    QByteArray reply(maxReplyBytes, Qt::Uninitialized);
    // Does not block even if the datagram reported by poll is gone by now, so the deadline still
    // holds.
    const ssize_t received = ::recv(socket.get(), reply.data(), size_t(reply.size()), MSG_DONTWAIT);
    if (received < 0) // ICMP "port unreachable" arrives here as ECONNREFUSED
        return std::nullopt;
    reply.truncate(qsizetype(received));
    const std::optional<int> count = answers(reply, id);
    if (!count || *count < 1)
        return std::nullopt;
    return elapsedMs(clock);
}

Lookup systemLookup(const QString& host)
{
    QElapsedTimer clock;
    clock.start();
    const QByteArray name = host.toUtf8();
    // A NUL inside the text would silently ask for a shorter name.
    if (name.contains('\0'))
        return {false, elapsedMs(clock)};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps getaddrinfo from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(name.constData(), lookupService, &hints, &found);
    if (found)
        ::freeaddrinfo(found);
    return {status == 0, elapsedMs(clock)};
}

} // namespace velmora::DNSProbe
