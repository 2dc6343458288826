/*
 * Turns one disk's readings into a severity-sorted list of findings. evaluate() applies its rules
 * in a fixed order: SMART status, then either the NVMe log or the kernel's temperature sensor,
 * then free space, then a note on why health data is absent. It appends as it goes and sorts once
 * at the end. The remaining-life rule gets its rate from wearPerDay(), and overall() reduces a
 * finished list to one severity. Nothing is kept between calls, so changes over time show only
 * through the previous sample that the caller passes in.
 */
#include "System/DiskHealthAssessment.h"

#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/Localization.h"
#include "Store/NumberText.h"

#include <algorithm>

namespace velmora::DiskHealthAssessment {

namespace {

// SMART statuses, compared in lower case.
constexpr QStringView failingStatus = u"failing";
constexpr QStringView verifiedStatus = u"verified";

// Both temperature limits are inclusive: without the drive's own flag, 69 °C is good, 70 to 79 °C
// a warning and 80 °C critical.
constexpr int hotCelsius = 80;
constexpr int warmCelsius = 70;
constexpr int lifetimeReachedPercent = 100;
constexpr int highWearPercent = 80;
// Inclusive, and percentages are whole numbers, so 3 here is the same rule as the header's "more
// than 2 points".
constexpr int fastWearPoints = 3;
// Above this no life estimate is made, since at 100 % or more no rated wear is left to divide by
// the rate.
constexpr int maximumLifeEstimatePercent = 99;
constexpr double longLifeYears = 15;
constexpr double unsafeShutdownShare = 0.2;
constexpr double almostFullRatio = 0.05;
constexpr double lowSpaceRatio = 0.1;
constexpr double daysPerYear = 365;

HealthFinding finding(HealthSeverity severity, QString title, QString detail, std::optional<QString> advice = {})
{
    return HealthFinding{severity, std::move(title), std::move(detail), std::move(advice)};
}

// Shared by the two spare-capacity findings and the reliability finding, so that their advice
// stays the same.
QString backUpAndReplace()
{
    return L("Back up your files now and plan to replace the disk.");
}

// The drive's own warning flag outranks the fixed limits: a flagged drive at 60 °C is critical,
// because its maker may have set a lower limit. Each call gives exactly one finding, a good one
// included.
HealthFinding temperatureFinding(int temperature, bool flagged)
{
    using S = HealthSeverity;
    if (flagged || temperature >= hotCelsius)
        return finding(S::critical, L("The drive is too hot (%@ °C)", {temperature}),
                       L("Long periods at this temperature shorten its life."),
                       L("Let the computer cool down, keep the vents free and avoid soft surfaces."));
    if (temperature >= warmCelsius)
        return finding(S::warning, L("The drive is warm (%@ °C)", {temperature}),
                       L("Normal under heavy load, but not when idle."),
                       L("Keep the vents free and close apps that work the disk hard."));
    return finding(S::good, L("Temperature is normal (%@ °C)", {temperature}), L("Most SSDs are comfortable below 70 °C."));
}

} // namespace

QList<HealthFinding> evaluate(const DiskInfo& disk, std::optional<qint64> freeBytes,
                              const std::optional<DiskHealthSample>& previous, const QDateTime& now)
{
    QList<HealthFinding> findings;
    // Lower-cased once, because the status constants and the "not supported" test below are lower
    // case while the reader delivers "Not Supported".
    const QString status = disk.smartStatus.toLower();
    using S = HealthSeverity;

    if (status == failingStatus)
        findings.append(finding(S::critical, L("The disk reports it is failing"),
                                L("SMART, the disk's own self-test, says the drive is failing."),
                                L("Back up your files now and have the disk checked or replaced.")));
    else if (status == verifiedStatus)
        findings.append(finding(S::good, L("SMART status: Verified"), L("The disk's own self-test reports no problems.")));

    // The log and the sensor are alternatives, so a disk never gets two temperature findings. The
    // sensor branch has no warning flag to pass on and is judged by the limits alone.
    if (const std::optional<NVMeHealthLog>& log = disk.nvme) {
        // Widened to 64 bits for the subtractions below. NVMe lets a drive report more than 100 %
        // here, so the value has no upper limit at 100.
        const qint64 used = log->percentageUsed;
        // The warning bits are tested one by one, not as alternatives, because a drive can set
        // several at once and each gets its own finding.
        if (log->criticalWarning & NVMeHealthLog::spareBelowThresholdBit)
            findings.append(finding(S::critical, L("Spare capacity is running out"),
                                    L("The drive has used up most of its reserve blocks."), backUpAndReplace()));
        if (log->criticalWarning & NVMeHealthLog::reliabilityDegradedBit)
            findings.append(finding(S::critical, L("Reliability is degraded"),
                                    L("The drive reports internal errors that reduce its reliability."),
                                    backUpAndReplace()));
        if (log->criticalWarning & NVMeHealthLog::readOnlyBit)
            findings.append(finding(S::critical, L("The drive is in read-only mode"),
                                    L("The drive no longer accepts new data to protect what is stored."),
                                    L("Copy your files to another disk and replace this one.")));

        findings.append(
            temperatureFinding(log->temperatureCelsius, log->criticalWarning & NVMeHealthLog::temperatureBit));

        // Exactly one of the three wear findings is added: critical from 100 %, a warning from 80
        // to 99 %, good below that. The order matters, since 100 also passes the second test.
        if (used >= lifetimeReachedPercent)
            findings.append(finding(S::critical, L("Rated lifetime reached (%@%% used)", {used}),
                                    L("The drive has written more data than its manufacturer rates it for. It may "
                                      "keep working, but failures become more likely."),
                                    L("Keep a current backup and plan a replacement.")));
        else if (used >= highWearPercent)
            findings.append(finding(S::warning, L("Wear is high (%@%% used)", {used}),
                                    L("The drive is nearing its rated lifetime."),
                                    L("Keep a current backup and plan a replacement.")));
        else
            findings.append(finding(S::good, L("Wear is low (%@%% used)", {used}),
                                    L("About %@%% of the rated lifetime is left.", {100 - used})));

        // Compares the numbers themselves, independently of the spare bit above, so both findings
        // can appear together. A threshold of 0 is skipped; otherwise a drive reporting 0 for both
        // values would be called critical.
        if (log->availableSpareThreshold > 0 && log->availableSpare <= log->availableSpareThreshold)
            findings.append(finding(S::critical, L("Spare blocks below the safe level"),
                                    L("%@%% spare left; the safe minimum is %@%%.",
                                      {log->availableSpare, log->availableSpareThreshold}),
                                    backUpAndReplace()));

        if (log->mediaErrors > 0) {
            // Only growth since the previous sample makes the errors critical. Without a previous
            // sample, or with an equal or higher count in it, the same errors remain a warning.
            const bool isNew = previous && previous->mediaErrors < log->mediaErrors;
            findings.append(finding(
                isNew ? S::critical : S::warning,
                Ln("%@ data integrity error(s) recorded", qint64(log->mediaErrors), {qint64(log->mediaErrors)}),
                isNew ? L("New errors appeared since the last check. Errors that keep growing are an early sign of "
                          "failure.")
                      : L("The drive could not read some data correctly at some point."),
                L("Make sure your backup is up to date.")));
        }

        if (previous) {
            // Differences in 64 bits: a stored sample may hold any int.
            const qint64 rise = used - qint64(previous->percentUsed);
            const qint64 age = previous->date.secsTo(now);
            // Going from 40 to 43 % within 30 days (2,592,000 s) warns; 40 to 42 % does not, nor
            // does any rise once the sample is 45 days old or more.
            if (rise >= fastWearPoints && age < fastWearWindowSeconds)
                findings.append(finding(S::warning, L("Wearing faster than usual"),
                                        L("Wear went from %@%% to %@%% recently.", {previous->percentUsed, used}),
                                        L("Something may be writing a lot of data (e.g. low memory causing swap, or "
                                          "a sync loop). Check Activity Monitor › Disk.")));
        }

        if (used <= maximumLifeEstimatePercent) {
            std::optional<std::pair<QDateTime, qint64>> earlier;
            if (previous)
                earlier = std::make_pair(previous->date, qint64(previous->percentUsed));
            // The rate is absent when there is neither a usable earlier sample nor enough power-on
            // time, and then no estimate is shown.
            const std::optional<double> rate = wearPerDay(earlier, now, used, log->powerOnHours);
            if (rate && *rate > 0) {
                // With 20 % used and 0.1 points a day, the remaining 80 points last 800 days,
                // about 2.2 years. The check above keeps the divisor positive.
                const double years = double(100 - used) / *rate / daysPerYear;
                const QString yearsText = years >= longLifeYears
                    ? L("More than 15 years at your current usage.")
                    : L("About %@ years at your current usage.", {formatDecimal(years, 1)});
                findings.append(finding(years < 1 ? S::warning : S::info, L("Estimated remaining life"),
                                        yearsText + u' '
                                            + L("This is an estimate from the drive's wear rate, not a guarantee.")));
            }
        }

        // The first test prevents a division by zero, and the casts keep the fraction that integer
        // division would drop. The limit is exclusive: 20 unsafe shutdowns in 100 power cycles
        // pass, 21 give the finding.
        if (log->powerCycles > 0 && log->unsafeShutdowns > 0
            && double(log->unsafeShutdowns) / double(log->powerCycles) > unsafeShutdownShare)
            findings.append(finding(
                S::info, L("Many unexpected power losses (%@)", {(unsigned long long)log->unsafeShutdowns}),
                L("The computer was often switched off without shutting down properly."),
                L("Shut down from the menu instead of holding the power button, and keep the battery charged.")));
    } else if (disk.sensorCelsius) {
        // Without the log the kernel's sensor still tells the temperature.
        findings.append(temperatureFinding(*disk.sensorCelsius, false));
    }

    // Skipped when the free space is unknown or the size is not positive, since the size is the
    // divisor. On a 500 GB disk, 20 GB free (0.04) warns, 40 GB (0.08) is an info and 50 GB (0.1)
    // gives nothing.
    if (freeBytes && disk.sizeBytes > 0) {
        const double ratio = double(*freeBytes) / double(disk.sizeBytes);
        const QString bytes = formatFileBytes(*freeBytes);
        if (ratio < almostFullRatio)
            findings.append(finding(S::warning, L("The disk is almost full"),
                                    L("Only %@ free. SSDs slow down and wear faster when nearly full.", {bytes}),
                                    L("Use Free Up Space to remove caches and temporary files.")));
        else if (ratio < lowSpaceRatio)
            findings.append(finding(S::info, L("Free space is getting low"),
                                    L("%@ free. Keeping at least 10%% free helps speed and lifespan.", {bytes})));
    }

    // The administrator note comes first, so a disk with a closed log and an unsupported status
    // gets that more precise reason and not both.
    if (!disk.nvme && disk.healthLogNeedsAdmin)
        findings.append(finding(S::info, L("Reading the health data needs administrator rights"),
                                L("Linux lets only administrators ask an NVMe disk for its SMART data, so its wear, "
                                  "errors and power-on time cannot be shown here.")));
    else if (!disk.nvme && status == u"not supported")
        findings.append(finding(S::info, L("No health data from this disk"),
                                L("This drive (or its USB adapter) does not share SMART data with macOS.")));

    // The sort must be stable, or findings of equal severity would lose their rule order. The
    // comparison relies on the enumerators rising with severity.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const HealthFinding& a, const HealthFinding& b) { return a.severity > b.severity; });
    return findings;
}

// A temperature from the kernel's sensor alone does not count, although evaluate() makes a finding
// of it.
bool hasHealthData(const DiskInfo& disk)
{
    const QString status = disk.smartStatus.toLower();
    return disk.nvme || status == failingStatus || status == verifiedStatus;
}

// Looks at every finding rather than the first, so the list need not be sorted.
HealthSeverity overall(const QList<HealthFinding>& findings)
{
    HealthSeverity highest = HealthSeverity::good;
    for (const HealthFinding& f : findings)
        highest = std::max(highest, f.severity);
    return highest;
}

// Prefers the recent rate over the lifetime average, because it follows present use. An earlier
// sample that is too young or shows no rise is not an error; the calculation then falls back to
// the power-on hours.
std::optional<double> wearPerDay(const std::optional<std::pair<QDateTime, qint64>>& previous, const QDateTime& now,
                                 qint64 percentUsed, quint64 powerOnHours)
{
    if (previous) {
        // Negative when the sample is dated after now, for example once the clock was set back;
        // such a sample fails the age test below.
        const double age = previous->first.msecsTo(now) / 1000.0;
        // From 18 to 20 % over 20 days gives 2 / 20 = 0.1 points a day. A sample exactly 14 days
        // old is not used.
        if (age > double(wearRateMinimumAgeSeconds) && previous->second < percentUsed)
            return double(percentUsed - previous->second) / (age / secondsPerDay);
    }
    // 10 % after 800 hours counts as 100 days of 8 hours, so 0.1 points a day. The minimums also
    // keep both the rate and the divisor above zero.
    if (percentUsed >= 1 && powerOnHours >= 49)
        return double(percentUsed) / (double(powerOnHours) / powerOnHoursPerDay);
    return std::nullopt;
}

} // namespace velmora::DiskHealthAssessment
