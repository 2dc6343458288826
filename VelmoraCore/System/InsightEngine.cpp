/*
 * Turns a series of health snapshots into a list of findings by running fixed rules over them. The
 * analysis sorts a copy by date, splits it into the last week and the weeks before it, and lets
 * each rule compare the two, follow a trend or look at the newest snapshot alone. Rules append to
 * one shared list, which is sorted by severity at the end, so their order in the code decides
 * ties. The small statistics functions return nothing when the data is too thin, and a rule
 * without its data stays silent.
 */
#include "System/InsightEngine.h"

#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/Localization.h"
#include "Store/NumberText.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace velmora::InsightEngine {

namespace {

// Start-up and latency each have a factor and an absolute gap, and both must be reached: a tiny
// baseline cannot trigger on the ratio alone, nor a large one on the gap alone.
constexpr double slowStartupFactor = 1.3;
constexpr double slowStartupSeconds = 5;
constexpr double fillingBytesPerDay = 1e9;
constexpr double almostFullShare = 0.05;
constexpr double fillingHorizonDays = 45;
constexpr double urgentFillingDays = 14;
constexpr double lowSpaceShare = 0.1;
constexpr int hotSsdCelsius = 65;
// Limits how many programs are reported, while the next constant is the number of crashes one
// program needs to be reported at all.
constexpr int crashesShown = 3;
constexpr int manyCrashes = 3;
constexpr int batteryServicePercent = 80;
constexpr int batteryDropPoints = 3;
constexpr double slowLatencyFactor = 1.5;
constexpr double slowLatencyMs = 20;
// Two days; a slope through readings taken closer together would mostly show short-lived ups and
// downs.
constexpr qint64 minimumTrendSpanSeconds = 172'800;
constexpr double secondsPerDay = 86'400;
constexpr qsizetype namesShown = 4;

qint64 roundHalfAway(double value)
{
    // Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
    return qint64(std::round(value));
}

// Each boot's first recorded start-up duration.
QList<double> startupsPerBoot(const QList<SystemSnapshot>& snapshots)
{
    QList<double> result;
    QSet<qint64> seen;
    for (const SystemSnapshot& s : snapshots) {
        if (!s.bootTime || !s.startupSeconds)
            continue;
        // Whole seconds identify the boot, so boot times that differ only in their milliseconds
        // within one second count as the same boot.
        const qint64 boot = s.bootTime->toSecsSinceEpoch();
        if (seen.contains(boot))
            continue;
        // Marked only once a duration is present, so an earlier snapshot of the same boot without
        // one does not use the boot up.
        seen.insert(boot);
        result.append(*s.startupSeconds);
    }
    return result;
}

// The list must not be empty, as 0 / 0 would give NaN; the callers check this first.
double mean(const QList<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum / double(values.size());
}

Insight make(const char* id, HealthSeverity severity, QString title, QString detail, Insight::Action action)
{
    return Insight{QString::fromLatin1(id), severity, std::move(title), std::move(detail), action};
}

} // namespace

double daysOfData(const QList<SystemSnapshot>& history)
{
    if (history.isEmpty())
        return 0;
    // The result keeps fractions, so 36 hours give 1.5, and it is negative when the first snapshot
    // is dated after the last.
    return history.first().date.msecsTo(history.last().date) / 1000.0 / secondsPerDay;
}

std::optional<double> slopePerDay(const QList<std::pair<QDateTime, double>>& points)
{
    if (points.size() < 3)
        return std::nullopt;
    const QDateTime& first = points.first().first;
    // The span is taken from the first and last elements, so the points must come in date order.
    if (first.msecsTo(points.last().first) / 1000.0 < minimumTrendSpanSeconds)
        return std::nullopt;
    QList<double> xs;
    double mx = 0;
    double my = 0;
    for (const auto& [date, value] : points) {
        // Days since the first point serve as x, which keeps the numbers small and makes the slope
        // come out per day.
        xs.append(first.msecsTo(date) / 1000.0 / secondsPerDay);
        mx += xs.last();
        my += value;
    }
    mx /= double(points.size());
    my /= double(points.size());
    double den = 0;
    double num = 0;
    // Sums the products of the deviations from both means. Values 10, 8 and 6 on days 0, 1 and 2
    // have the means 1 and 8, so num is -2 + 0 - 2 = -4, den is 1 + 0 + 1 = 2 and the slope is -2
    // a day.
    for (qsizetype i = 0; i < points.size(); ++i) {
        den += (xs[i] - mx) * (xs[i] - mx);
        num += (xs[i] - mx) * (points[i].second - my);
    }
    if (den > 0)
        return num / den;
    return std::nullopt;
}

std::optional<double> median(QList<double> values)
{
    if (values.isEmpty())
        return std::nullopt;
    // The list was passed by value, so sorting leaves the caller's order alone. For 4, 1, 3, 2 the
    // element at index 2 is 3.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString prettyList(const QStringList& items)
{
    static const QSet<QString> prefixes{"com", "org", "net", "io", "de", "co"};
    QStringList names;
    for (const QString& label : items) {
        const QStringList pieces = label.split(u'.', Qt::SkipEmptyParts);
        // Drops the leading domain part only when at least two pieces remain: "com.vendor.agent"
        // becomes "vendor agent", while "com.vendor" and "my.tool.service" stay as they are.
        if (pieces.size() >= 3 && prefixes.contains(pieces.first()))
            names.append(pieces.mid(1).join(u' '));
        else
            names.append(label);
    }
    // mid() copes with shorter lists, so no size check is needed; six items give four names and "
    // and 2 more".
    QString text = names.mid(0, namesShown).join(QStringLiteral(", "));
    if (names.size() > namesShown)
        text += L(" and %@ more", {names.size() - namesShown});
    return text;
}

QList<Insight> analyze(const QList<SystemSnapshot>& unsorted, const QDateTime& now)
{
    // The rules below need date order: last() must be the newest snapshot and the trend points
    // must ascend. Snapshots with equal dates keep the order they were given in.
    QList<SystemSnapshot> history = unsorted;
    std::stable_sort(history.begin(), history.end(),
                     [](const SystemSnapshot& a, const SystemSnapshot& b) { return a.date < b.date; });
    if (history.isEmpty())
        return {};
    // A reference into the sorted copy, so the list must not be changed from here on.
    const SystemSnapshot& latest = history.last();
    const QDateTime weekAgo = now.addSecs(-weekSeconds);
    const QDateTime monthAgo = now.addSecs(-monthSeconds);
    QList<SystemSnapshot> recent;
    QList<SystemSnapshot> baseline;
    // A snapshot exactly 7 days old still counts as recent. Those older than 30 days join neither
    // group but stay in the history, where the SSD rule can still fall back on them.
    for (const SystemSnapshot& s : history) {
        if (s.date >= weekAgo)
            recent.append(s);
        else if (s.date >= monthAgo)
            baseline.append(s);
    }

    QStringList newItems;
    // Without a baseline every item would look new, so nothing is reported then.
    if (!baseline.isEmpty()) {
        QSet<QString> known;
        for (const SystemSnapshot& s : baseline)
            known.unite(QSet<QString>(s.autoStartItems.cbegin(), s.autoStartItems.cend()));
        // An item is new when no baseline snapshot lists it. Only the newest snapshot is searched,
        // so an item that was added and removed again during the week is not mentioned.
        for (const QString& item : latest.autoStartItems) {
            if (!known.contains(item))
                newItems.append(item);
        }
    }

    QList<Insight> insights;
    using S = HealthSeverity;
    using A = Insight::Action;

    // Start-up.
    const QList<double> recentStartups = startupsPerBoot(recent);
    // Reducing each boot to one value keeps a long session with many snapshots from outweighing
    // the others in the mean.
    const QList<double> baselineStartups = startupsPerBoot(baseline);
    bool slower = false;
    if (!recentStartups.isEmpty() && !baselineStartups.isEmpty()) {
        const double r = mean(recentStartups);
        const double b = mean(baselineStartups);
        // From 20 s to 27 s passes both tests (27 >= 26, gap 7). From 10 s to 14 s fails on the
        // gap of 4, and from 40 s to 46 s fails on the factor, which asks for 52.
        if (r >= slowStartupFactor * b && r - b >= slowStartupSeconds) {
            // Silences the separate start-up program insight below, because this one already names
            // the new programs as the likely cause.
            slower = true;
            const QString cause = newItems.isEmpty()
                ? L("No new startup programs were added, so the cause may be a system update, a nearly full disk or "
                    "an app that starts with your account.")
                : Ln("Likely cause: %@ new program(s) now start automatically: %@.", newItems.size(),
                     {newItems.size(), prettyList(newItems)});
            insights.append(make("startup", S::warning,
                                 L("Startup got slower: %@ s instead of %@ s", {roundHalfAway(r), roundHalfAway(b)}),
                                 L("Over the last 7 days your Mac took longer to be ready after switching on.")
                                     + u' ' + cause,
                                 newItems.isEmpty() ? A::freeUpSpace : A::loginItems));
        }
    }
    if (!slower && !newItems.isEmpty())
        insights.append(make("autostart", S::info,
                             Ln("%@ new program(s) start automatically", newItems.size(), {newItems.size()}),
                             L("Added in the last 7 days: %@. Startup programs slow down switching on and use memory "
                               "in the background.",
                               {prettyList(newItems)}),
                             A::loginItems));

    // Disk space.
    QList<std::pair<QDateTime, double>> points;
    const QDateTime trendStart = now.addSecs(-trendWindowSeconds);
    // Walking the sorted history yields the points in date order, as slopePerDay requires.
    // Snapshots without a free-space figure are left out rather than counted as zero.
    for (const SystemSnapshot& s : history) {
        if (s.date >= trendStart && s.freeBytes)
            points.append({s.date, double(*s.freeBytes)});
    }
    const std::optional<double> slope = slopePerDay(points);
    const std::optional<qint64> free = latest.freeBytes;
    const std::optional<qint64> total = latest.totalBytes;
    // Growing free space has a positive slope, so only a loss of more than 1 GB (1e9 bytes) a day
    // enters this branch.
    if (slope && *slope < -fillingBytesPerDay) {
        if (free && total && *total > 0) {
            // Days until only 5% of the disk is free. With 1000 GB in total and 3 GB lost a day,
            // 80 GB free gives (80 - 50) / 3 = 10 days and a warning, 170 GB gives 40 days and an
            // info, and 230 GB gives 60 days and no insight.
            const double days = (double(*free) - almostFullShare * double(*total)) / -*slope;
            if (days < fillingHorizonDays) {
                // Zero or less means the 5% mark has been reached already. Otherwise at least one
                // day is shown, since 0.3 would round to 0.
                const QString detail = days <= 0
                    ? L("The disk is almost full now.")
                    : L("At this rate it will be almost full in about %@ days.",
                        {std::max<qint64>(1, roundHalfAway(days))});
                insights.append(
                    make("space", days < urgentFillingDays ? S::warning : S::info,
                         L("The disk is filling up: about %@ GB less each day", {formatDecimal(-*slope / 1e9, 1)}),
                         detail, A::freeUpSpace));
            }
        }
    } else if (free && total && *total > 0 && double(*free) / double(*total) < lowSpaceShare) {
        insights.append(make("space-low", S::warning, L("Less than %@ of the disk is free", {QStringLiteral("10%")}),
                             L("%@ free. A nearly full disk makes the Mac slower and wears the SSD faster.",
                               {formatFileBytes(*free)}),
                             A::freeUpSpace));
    }

    // SSD.
    if (latest.disk) {
        // Samples of another disk are left out, since its counters would make the differences
        // meaningless. The list has at least one entry, because the newest snapshot matches
        // itself.
        QList<DiskHealthSample> same;
        for (const SystemSnapshot& s : history) {
            if (s.disk && s.disk->key == latest.disk->key)
                same.append(*s.disk);
        }
        const DiskHealthSample& newest = same.last();
        // The comparison starts from the oldest sample of the last 30 days, or from the oldest of
        // all when none is that recent. With a single sample both ends are the same, and neither
        // rule below fires.
        const DiskHealthSample* base = &same.first();
        for (const DiskHealthSample& sample : same) {
            if (sample.date >= monthAgo) {
                base = &sample;
                break;
            }
        }
        // The comparison also keeps the subtraction below from going under zero, as after a
        // counter that went down.
        if (newest.mediaErrors > base->mediaErrors)
            insights.append(
                make("disk-errors", S::critical, L("New disk errors appeared"),
                     Ln("The SSD recorded %@ new data integrity error(s) recently. Errors that keep growing "
                        "are an early sign of failure. Make sure your backup is current.",
                        (unsigned long long)(newest.mediaErrors - base->mediaErrors),
                        {(unsigned long long)(newest.mediaErrors - base->mediaErrors)}),
                     A::diskHealth));
        // One point of wear is tolerated: from 3% to 4% stays silent, from 3% to 5% warns.
        // Widening to 64 bits keeps the subtraction from overflowing.
        if (qint64(newest.percentUsed) - qint64(base->percentUsed) > 1)
            insights.append(make("disk-wear", S::warning, L("The SSD is wearing faster than usual"),
                                 L("Wear went from %@%% to %@%% within a month. Something may be writing a lot of "
                                   "data.",
                                   {base->percentUsed, newest.percentUsed}),
                                 A::diskHealth));
    }
    // The temperature reaches the snapshots from the NVMe log or, without
    // administrator rights, from the kernel's sensor: the week's readings of
    // the disk the newest snapshot describes (its log's disk when it has one).
    QList<double> temperatures;
    for (const SystemSnapshot& s : history) {
        if (s.date < weekAgo)
            continue;
        // The two sources are not mixed: with a disk log in the newest snapshot only logs of that
        // disk count, and without one only sensor readings from snapshots that have no log either.
        if (latest.disk) {
            if (s.disk && s.disk->key == latest.disk->key)
                temperatures.append(s.disk->temperature);
        } else if (!s.disk && s.ssdTemperature) {
            temperatures.append(*s.ssdTemperature);
        }
    }
    // The text cuts off the fraction, so an average of 67.8 is shown as 67; it can never show less
    // than the limit of 65.
    if (!temperatures.isEmpty() && mean(temperatures) >= hotSsdCelsius)
        insights.append(make("disk-heat", S::warning,
                             L("The SSD runs hot (average %@ °C this week)", {qint64(mean(temperatures))}),
                             L("Heat shortens an SSD's life. Keep the vents free and avoid using the Mac on soft "
                               "surfaces."),
                             A::diskHealth));

    // Crashes: equal counts in name order (the map's order, kept by the
    // stable sort).
    QList<std::pair<QString, int>> crashes;
    for (auto it = latest.crashesLast7Days.cbegin(); it != latest.crashesLast7Days.cend(); ++it)
        crashes.append({it.key(), it.value()});
    std::stable_sort(crashes.begin(), crashes.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // Sorting put the highest counts first, so with counts of 7, 5, 4 and 3 the last is left out
    // although it reaches the minimum.
    for (qsizetype i = 0; i < std::min<qsizetype>(crashesShown, crashes.size()); ++i) {
        const auto& [name, count] = crashes[i];
        if (count >= manyCrashes)
            insights.append(Insight{QStringLiteral("crash-") + name, S::warning,
                                    Ln("%@ crashed %@ times this week", count, {name, count}),
                                    L("Repeated crashes usually go away after updating the app. If not, reinstall it "
                                      "or contact its developer."),
                                    A::none});
    }

    // Panics.
    if (latest.panicsLast30Days >= 1)
        insights.append(make("panics", S::warning,
                             Ln("Your Mac restarted unexpectedly %@ time(s) this month", latest.panicsLast30Days,
                                {latest.panicsLast30Days}),
                             L("Unexpected restarts are often caused by faulty accessories, outdated drivers or "
                               "failing hardware. Install macOS updates and disconnect accessories to test."),
                             A::none));

    // Battery.
    if (latest.batteryMaxCapacityPercent) {
        const int p = *latest.batteryMaxCapacityPercent;
        // Below 80% the service advice replaces the comparison with earlier readings, so at most
        // one battery insight appears.
        if (p < batteryServicePercent) {
            insights.append(make("battery", S::warning, L("Battery health is %@%%", {p}),
                                 L("The battery holds noticeably less charge than when new (%@ charge cycles). Apple "
                                   "recommends service below 80%%.",
                                   {latest.batteryCycles.value_or(0)}),
                                 A::none));
        } else {
            // The baseline is in date order and the loop ends at its first battery reading, so the
            // oldest one from days 7 to 30 is compared. A fall from 95% to 92% is reported, from
            // 94% to 92% is not.
            for (const SystemSnapshot& s : baseline) {
                if (!s.batteryMaxCapacityPercent)
                    continue;
                const int h = *s.batteryMaxCapacityPercent;
                if (qint64(h) - qint64(p) >= batteryDropPoints)
                    insights.append(make("battery-drop", S::info,
                                         L("Battery capacity dropped from %@%% to %@%%", {h, p}),
                                         L("A faster drop than usual can come from heat or keeping the Mac at %@ all "
                                           "the time. Turn on Optimized Battery Charging.",
                                           {QStringLiteral("100%")}),
                                         A::none));
                break;
            }
        }
    }

    // Latency.
    auto latencies = [](const QList<SystemSnapshot>& snapshots) {
        QList<double> values;
        for (const SystemSnapshot& s : snapshots) {
            if (s.latencyMs)
                values.append(*s.latencyMs);
        }
        return values;
    };
    // The median keeps a single very slow measurement from raising the alarm, which a mean would
    // not.
    const std::optional<double> rm = median(latencies(recent));
    const std::optional<double> bm = median(latencies(baseline));
    // From 30 ms to 55 ms passes both tests (55 >= 45, gap 25). From 20 ms to 35 ms fails on the
    // gap, and from 100 ms to 125 ms on the factor.
    if (rm && bm && *rm >= slowLatencyFactor * *bm && *rm - *bm >= slowLatencyMs)
        insights.append(make("latency", S::info,
                             L("The internet responds slower: %@ ms instead of %@ ms", {qint64(*rm), qint64(*bm)}),
                             L("Delay grew this week. Run Diagnose My Internet to find the cause."), A::network));

    // Must be stable, so that equal severities stay in the order in which the rules appended them.
    std::stable_sort(insights.begin(), insights.end(),
                     [](const Insight& a, const Insight& b) { return a.severity > b.severity; });
    return insights;
}

} // namespace velmora::InsightEngine
