/*
 * Turns a metric's points into the figures, texts and axis limits of its detail. The functions
 * share no state: a caller cuts the series with inRange(), then gives both the whole and the cut
 * series to summarize(), which takes its change text from change(). The points must come oldest
 * first, since the first and last are taken as oldest and newest without sorting. Missing numbers
 * stay empty optionals, while the change is already text.
 */
#include "Health/MetricSeries.h"

#include "Store/Localization.h"

#include <algorithm>
#include <cmath>

namespace velmora {

template <>
QList<app::MetricRange> allCases<app::MetricRange>()
{
    using R = app::MetricRange;
    // Same order as the enumerators, because the detail sheet casts its tab index straight to
    // MetricRange.
    return {R::day, R::week, R::month, R::all};
}

namespace app {

namespace {

const QString noValue = QStringLiteral("—");
const QString bullet = QStringLiteral("• ");

} // namespace

QString toRaw(MetricRange range)
{
    switch (range) {
    case MetricRange::day: return QStringLiteral("day");
    case MetricRange::week: return QStringLiteral("week");
    case MetricRange::month: return QStringLiteral("month");
    case MetricRange::all: return QStringLiteral("all");
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new range is not handled.
    return {};
}

QString title(MetricRange range)
{
    switch (range) {
    case MetricRange::day: return L("24 hours");
    case MetricRange::week: return L("7 days");
    case MetricRange::month: return L("30 days");
    case MetricRange::all: return L("All");
    }
    return {};
}

namespace MetricSeries {

std::optional<qint64> window(MetricRange range)
{
    switch (range) {
    case MetricRange::day: return 86'400;
    case MetricRange::week: return 604'800;
    // A month is a fixed 30 * 86,400 seconds, whatever the calendar month.
    case MetricRange::month: return 2'592'000;
    case MetricRange::all: return std::nullopt;
    }
    return std::nullopt;
}

QList<MetricPoint> inRange(const QList<MetricPoint>& points, MetricRange range, const QDateTime& now)
{
    const std::optional<qint64> seconds = window(range);
    if (!seconds)
        return points;
    QList<MetricPoint> shown;
    const qint64 windowMs = *seconds * 1000;
    for (const MetricPoint& point : points) {
        // msecsTo() is positive for a past point and negative for a future one, so future dates
        // pass. For 24 hours the limit is 86,400,000 ms: a point exactly that old stays, one a
        // millisecond older goes. An invalid date yields 0 and stays too.
        if (point.first.msecsTo(now) <= windowMs)
            shown.append(point);
    }
    return shown;
}

QString change(HealthMetric metric, const QList<MetricPoint>& shown)
{
    if (shown.size() < 2)
        return noValue;
    const double difference = shown.last().second - shown.first().second;
    const QString sign = difference >= 0 ? QStringLiteral("+") : QStringLiteral("\u2212");
    // The sign is put on here, so format() gets the bare size. From 120 to 112.5 the difference is
    // -7.5, giving the minus sign and the formatted 7.5; no change at all counts as "+".
    return sign + format(metric, std::fabs(difference));
}

// "Now" does not depend on the range, so it can be present while the other figures are missing,
// and a live value can lie outside lowest and highest.
Summary summarize(HealthMetric metric, const QList<MetricPoint>& full, const QList<MetricPoint>& shown,
                  std::optional<double> liveValue)
{
    Summary summary;
    if (liveValue)
        summary.now = liveValue;
    else if (!full.isEmpty())
        summary.now = full.last().second;
    // Without points the three figures stay empty, which also avoids a division by zero.
    if (!shown.isEmpty()) {
        // Starts from the first point, as a start at 0 would stay the lowest of any positive
        // series.
        double lowest = shown.first().second;
        double highest = lowest;
        double sum = 0;
        for (const MetricPoint& point : shown) {
            lowest = std::min(lowest, point.second);
            highest = std::max(highest, point.second);
            sum += point.second;
        }
        summary.lowest = lowest;
        summary.highest = highest;
        // The plain mean of the readings; gaps in time between them carry no weight.
        summary.average = sum / double(shown.size());
    }
    summary.change = change(metric, shown);
    return summary;
}

// Latencies of 20 and 40 have a spread of 0.15 * 20 = 3 and give an axis from 17 to 43. Battery
// values of 90 and 92 get the least margin, 0.5, and the limits below widen 89.5 to 92.5 into 75
// to 100.
Domain domain(HealthMetric metric, const QList<double>& values)
{
    double lo = 0;
    double hi = 1;
    if (!values.isEmpty()) {
        lo = *std::min_element(values.begin(), values.end());
        hi = *std::max_element(values.begin(), values.end());
    }
    const double spread = 0.15 * (hi - lo);
    // The least margin keeps the axis from collapsing when all values are equal: a steady 5
    // auto-start items give 0 to 5.5.
    const double margin = metric == HealthMetric::freeSpace ? std::max(1.0, spread) : std::max(0.5, spread);
    Domain domain;
    switch (metric) {
    case HealthMetric::freeSpace:
    case HealthMetric::autoStart:
    case HealthMetric::crashes: domain.lower = 0; break;
    default: {
        double lower = lo - margin;
        if (metric == HealthMetric::battery)
            lower = std::min(lower, 75.0);
        // Stops the margin from taking the axis below zero, as it would for a lowest value of 0.2.
        domain.lower = std::max(lower, 0.0);
        break;
    }
    }
    domain.upper = hi + margin;
    // Keeps the top of the axis above the threshold of 70, even for a cool drive.
    if (metric == HealthMetric::ssdTemperature)
        domain.upper = std::max(domain.upper, 75.0);
    if (metric == HealthMetric::battery)
        domain.upper = std::max(domain.upper, 100.0);
    return domain;
}

QString unitLabel(HealthMetric metric)
{
    switch (metric) {
    case HealthMetric::freeSpace: return QStringLiteral("GB");
    case HealthMetric::ssdTemperature: return QStringLiteral("°C");
    case HealthMetric::ssdWear:
    case HealthMetric::battery: return QStringLiteral("%");
    case HealthMetric::latency: return QStringLiteral("ms");
    case HealthMetric::startup: return L("s");
    case HealthMetric::autoStart:
    case HealthMetric::crashes: return {};
    }
    return {};
}

// domain() has limits chosen around these values, 75 for the temperature and 75 to 100 for the
// battery, so a changed threshold needs them checked. The captions repeat the numbers as text and
// must change along with them.
std::optional<Threshold> threshold(HealthMetric metric)
{
    if (metric == HealthMetric::ssdTemperature)
        return Threshold{70, QStringLiteral("70 °C"), true};
    if (metric == HealthMetric::battery)
        return Threshold{80, L("Service recommended below %@", {QStringLiteral("80%")}), false};
    return std::nullopt;
}

QStringList detailLines(HealthMetric metric, const SystemSnapshot& snapshot)
{
    QStringList lines;
    if (metric == HealthMetric::autoStart) {
        for (const QString& item : snapshot.autoStartItems)
            lines.append(bullet + item);
    } else if (metric == HealthMetric::crashes) {
        // The map is ordered by name, so its pairs are copied to a list that can be sorted by
        // count. A: 1, B: 3, C: 1 comes out as B, A, C.
        QList<std::pair<QString, int>> crashes;
        for (auto it = snapshot.crashesLast7Days.cbegin(); it != snapshot.crashesLast7Days.cend(); ++it)
            crashes.append({it.key(), it.value()});
        // Highest count first; equal counts keep the map's name order.
        std::stable_sort(crashes.begin(), crashes.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        for (const auto& [name, count] : crashes)
            lines.append(bullet + name + QStringLiteral(": ") + QString::number(count));
    }
    return lines;
}

// Must give a heading for each metric that detailLines() can fill, because the detail sheet styles
// the first text as the heading.
QString detailHeading(HealthMetric metric)
{
    if (metric == HealthMetric::autoStart)
        return L("Starting automatically now");
    if (metric == HealthMetric::crashes)
        return L("Crashes by app (7 days)");
    return {};
}

} // namespace MetricSeries

} // namespace app
} // namespace velmora
