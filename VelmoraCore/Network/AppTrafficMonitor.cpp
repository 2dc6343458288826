/*
 * Turns the text of a traffic sample into byte totals per application. sample() fetches the text
 * and hands it to parse(), which keeps the last sample, cleans each process name and adds up the
 * rows that share a name.
 */
#include "Network/AppTrafficMonitor.h"

#include "Platform/SocketTraffic.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace velmora::AppTrafficMonitor {

namespace {

// Accepts ASCII digits only, which also shuts out the signs and spaces that toULongLong would
// take; a value past 64 bits gives nothing.
std::optional<std::uint64_t> count(const QString& field)
{
    if (field.isEmpty())
        return std::nullopt;
    for (QChar c : field)
        if (!c.isDigit() || c.unicode() > 0x7f)
            return std::nullopt;
    bool ok = false;
    const std::uint64_t value = field.toULongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

bool addWouldOverflow(std::uint64_t a, std::uint64_t b)
{
    return a > std::numeric_limits<std::uint64_t>::max() - b;
}

} // namespace

QList<AppTraffic> sample(double seconds)
{
    return parse(SocketTraffic::sample(seconds));
}

QList<AppTraffic> parse(const QString& output)
{
    const QStringList samples = output.split(QLatin1String(sampleHeader));
    // The text before the first header is a piece too, so two samples make three pieces.
    if (samples.size() < 3)
        return {};
    static const QRegularExpression helperEnding(QStringLiteral(R"( (Helper|Networking|Web Content)( \(.*\))?$)"));

    QMap<QString, AppTraffic> byName;
    for (const QString& line : samples.last().split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u',', Qt::KeepEmptyParts);
        if (fields.size() < 4)
            continue;
        const std::optional<std::uint64_t> in = count(fields[2]);
        const std::optional<std::uint64_t> out = count(fields[3]);
        if (!in || !out || addWouldOverflow(*in, *out) || *in + *out == 0)
            continue;
        // The number is cut first because the helper pattern is anchored at the end: "Browser
        // Helper (GPU).412" becomes "Browser Helper (GPU)", then "Browser". A suffix that is not a
        // number stays.
        QString name = fields[1];
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot >= 0 && count(name.mid(dot + 1)))
            name.truncate(dot);
        name.remove(helperEnding);
        // A new entry starts at zero and this row's sum is known to fit, so the check below can
        // skip a row only for a name already counted.
        AppTraffic& totals = byName[name];
        if (addWouldOverflow(totals.bytesIn, *in) || addWouldOverflow(totals.bytesOut, *out)
            || addWouldOverflow(totals.total(), *in + *out))
            continue;
        totals.name = name;
        totals.bytesIn += *in;
        totals.bytesOut += *out;
    }
    QList<AppTraffic> list = byName.values(); // in name order
    std::stable_sort(list.begin(), list.end(), [](const AppTraffic& a, const AppTraffic& b) { return a.total() > b.total(); });
    return list;
}

} // namespace velmora::AppTrafficMonitor
