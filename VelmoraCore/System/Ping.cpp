/*
 * Checks an IPv4 literal, runs the system's ping on it and turns the printed summary into numbers.
 * The host text is first reduced to four integers and rebuilt from them, and only that rebuilt
 * form goes on the command line. The run goes through the given runner or the default command, and
 * parsing is a separate step that works on any captured output.
 */
#include "System/Ping.h"

#include "Store/SystemCommand.h"

#include <QRegularExpression>

#include <cmath>

namespace velmora::Ping {

namespace {

constexpr int maxOctet = 255;

// The four numbers of an IPv4 literal, or nothing.
std::optional<QList<int>> octets(const QString& host)
{
    // Empty pieces are kept so that "1.2.3." yields a fourth, empty piece and is refused below.
    const QStringList pieces = host.split(u'.', Qt::KeepEmptyParts);
    if (pieces.size() != 4)
        return std::nullopt;
    QList<int> numbers;
    for (const QString& piece : pieces) {
        if (piece.isEmpty())
            return std::nullopt;
        bool ok = false;
        // The fixed base 10 reads "0177" as 177; base detection would take it as octal 127.
        const int value = piece.toInt(&ok, 10);
        if (!ok || value < 0 || value > maxOctet)
            return std::nullopt;
        numbers.append(value);
    }
    return numbers;
}

} // namespace

bool isIPv4(const QString& host)
{
    return octets(host).has_value();
}

std::optional<QString> canonicalIPv4(const QString& host)
{
    const std::optional<QList<int>> numbers = octets(host);
    if (!numbers)
        return std::nullopt;
    return QStringLiteral("%1.%2.%3.%4").arg((*numbers)[0]).arg((*numbers)[1]).arg((*numbers)[2]).arg((*numbers)[3]);
}

std::optional<PingResult> run(const QString& host, int count, int timeoutSeconds, const Runner& runner)
{
    // Comes before anything is started, so a refused host never reaches the runner.
    const std::optional<QString> canonical = canonicalIPv4(host);
    if (!canonical)
        return std::nullopt;
    const QString& address = *canonical;
    // "-W" is the wait for each reply; ping's "-t" is the TTL here and "-w"
    // would keep sending until its deadline.
    const QStringList arguments{QStringLiteral("-n"), QStringLiteral("-q"),
                                QStringLiteral("-c"), QString::number(count),
                                QStringLiteral("-i"), QString::fromLatin1(probeInterval),
                                QStringLiteral("-W"), QString::number(timeoutSeconds),
                                address};
    // A time-out of 2 gives the runner 5.0 seconds; the count plays no part in it.
    const double limit = double(timeoutSeconds + runnerGraceSeconds);
    const QString path = QString::fromLatin1(program);
    const std::optional<QString> output = runner ? runner(path, arguments, limit)
                                                 : SystemCommand::run(path, arguments, limit);
    if (!output || output->isEmpty())
        return std::nullopt;
    return parse(*output);
}

std::optional<PingResult> parse(const QString& output)
{
    // Accepts both "3 received" and "3 packets received".
    static const QRegularExpression summary(QStringLiteral(R"((\d+) packets transmitted, (\d+) (packets )?received)"));
    static const QRegularExpression digits(QStringLiteral(R"(\d+)"));
    static const QRegularExpression roundTrip(QStringLiteral(R"(= [\d.]+/[\d.]+/[\d.]+/([\d.]+|nan) ms)"));

    const QRegularExpressionMatch counts = summary.match(output);
    if (!counts.hasMatch())
        return std::nullopt;
    QList<int> numbers;
    // Searches only the matched summary, so digits elsewhere in the output cannot slip in: "4
    // packets transmitted, 3 received" gives 4 and 3.
    auto runs = digits.globalMatch(counts.captured(0));
    while (runs.hasNext()) {
        bool ok = false;
        const int value = runs.next().captured(0).toInt(&ok, 10);
        if (ok)
            numbers.append(value);
    }
    // A count too large for int is skipped above, which leaves fewer than two numbers and no
    // result.
    if (numbers.size() < 2)
        return std::nullopt;
    PingResult result;
    result.sent = numbers[0];
    result.received = numbers[1];

    const QRegularExpressionMatch times = roundTrip.match(output);
    // Without a time line, as when no reply came, the counts are still returned and the times stay
    // absent.
    if (times.hasMatch()) {
        const QString text = times.captured(0);
        // Cuts the leading "= " and the trailing " ms", five characters in all: "=
        // 10.1/12.3/15.0/1.8 ms" leaves four numbers for minimum, average, maximum and deviation.
        const QStringList pieces = text.mid(2, text.size() - 5).split(u'/', Qt::SkipEmptyParts);
        if (pieces.size() == 4) {
            auto value = [](const QString& piece) -> std::optional<double> {
                bool ok = false;
                const double number = piece.toDouble(&ok);
                return ok ? std::optional<double>(number) : std::nullopt;
            };
            result.minMs = value(pieces[0]);
            result.avgMs = value(pieces[1]);
            result.maxMs = value(pieces[2]);
            const std::optional<double> deviation = value(pieces[3]);
            if (deviation && std::isfinite(*deviation))
                result.jitterMs = deviation;
        }
    }
    return result;
}

} // namespace velmora::Ping
