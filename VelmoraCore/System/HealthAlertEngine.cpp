/*
 * Decides which machine conditions deserve a notification and when one may be repeated. Readings
 * are gathered from the system probe, handed to the rules as plain optional values, and come back
 * as alerts sorted by severity. A separate step then holds back alerts whose rule was sent too
 * recently. No state is kept here: the caller supplies the times of earlier notifications and has
 * to update them after sending, or the same alerts stay due.
 */
#include "System/HealthAlertEngine.h"

#include "Store/ByteCountFormatter.h"
#include "Store/Localization.h"
#include "System/DiskHealthAssessment.h"
#include "System/SystemProbe.h"

#include <algorithm>

namespace velmora::HealthAlertEngine {

QList<HealthAlert> evaluate(std::optional<qint64> freeBytes, std::optional<qint64> totalBytes,
                            const QList<HealthFinding>& diskFindings, std::optional<int> batteryPercent,
                            std::optional<int> batteryCycles)
{
    using S = HealthSeverity;
    using T = HealthAlert::Target;
    QList<HealthAlert> alerts;
    // A missing reading or a total of zero skips the space rules, which also keeps the division
    // defined. At most one of the two space alerts is raised.
    if (freeBytes && totalBytes && *totalBytes > 0) {
        // The share catches large disks, the byte floor small ones. With 40 GB free of 1 TB the
        // ratio is 0.04, so the disk is full by share; 4 GB of 50 GB is 0.08, yet full by the 5 GB
        // floor; 12 GB of 100 GB is 0.12, yet low by the 15 GB floor.
        const double ratio = double(*freeBytes) / double(*totalBytes);
        const QString bytes = formatFileBytes(*freeBytes);
        // The body names the rule that fired: the share of the disk, else
        // the floor in bytes that holds on a large disk.
        if (ratio < fullShare || *freeBytes < fullBytes)
            alerts.append({QStringLiteral("disk-full"), S::critical, L("Your disk is almost full"),
                           ratio < fullShare
                               ? L("Only %@ free, less than 5%% of the disk. Your computer can slow down or stop "
                                   "saving files. Click to free up space.",
                                   {bytes})
                               : L("Only %@ free, less than %@. Your computer can slow down or stop saving files. "
                                   "Click to free up space.",
                                   {bytes, formatFileBytes(fullBytes)}),
                           T::freeUpSpace});
        else if (ratio < lowShare || *freeBytes < lowBytes)
            alerts.append({QStringLiteral("disk-low"), S::warning, L("Free space is getting low"),
                           ratio < lowShare
                               ? L("%@ free, less than 10%% of the disk. Click to see what you can remove.", {bytes})
                               : L("%@ free, less than %@. Click to see what you can remove.",
                                   {bytes, formatFileBytes(lowBytes)}),
                           T::freeUpSpace});
    }

    // One alert stands for all findings. The strict comparison keeps the first among equally
    // severe ones, and findings below a warning don't count.
    const HealthFinding* worst = nullptr;
    for (const HealthFinding& finding : diskFindings) {
        if (finding.severity >= S::warning && (!worst || finding.severity > worst->severity))
            worst = &finding;
    }
    if (worst)
        alerts.append({QStringLiteral("disk-health"), worst->severity, worst->title,
                       worst->advice.value_or(worst->detail), T::diskHealth});

    // Exactly 80 percent raises nothing. An unknown cycle count appears in the text as 0.
    if (batteryPercent && *batteryPercent < batteryServicePercent)
        alerts.append({QStringLiteral("battery"), S::warning,
                       L("The battery is worn: %@%% of its original capacity", {*batteryPercent}),
                       L("After %@ charge cycles it holds noticeably less charge. Apple recommends service below "
                         "80%%.",
                         {batteryCycles.value_or(0)}),
                       T::stats});

    // The sort must be stable, because equal severities keep the order in which the rules above
    // added them.
    std::stable_sort(alerts.begin(), alerts.end(),
                     [](const HealthAlert& a, const HealthAlert& b) { return a.severity > b.severity; });
    return alerts;
}

// A reading that can't be had is passed on as absent, so its rule stays silent while the others
// still run.
QList<HealthAlert> probe(const SystemProbe& systemProbe, const QString& home, const QDateTime& now)
{
    const std::optional<VolumeCapacity> space = SystemProbe::volumeSpace(home);
    const QList<DiskInfo> disks = systemProbe.disks().readAll();
    // Points into the list above, which therefore has to live until the findings are made.
    const DiskInfo* chosen = SystemProbe::chosenDisk(disks);
    const QList<HealthFinding> findings =
        chosen ? DiskHealthAssessment::evaluate(*chosen, std::nullopt, std::nullopt, now) : QList<HealthFinding>();
    const std::optional<BatteryHealth> battery = systemProbe.batteryHealth();
    return evaluate(space ? std::optional<qint64>(space->free) : std::nullopt,
                    space ? std::optional<qint64>(space->total) : std::nullopt, findings,
                    battery ? std::optional<int>(battery->percent) : std::nullopt,
                    battery ? std::optional<int>(battery->cycles) : std::nullopt);
}

QList<HealthAlert> due(const QList<HealthAlert>& alerts, const QHash<QString, QDateTime>& lastSent,
                       const QDateTime& now)
{
    QList<HealthAlert> result;
    for (const HealthAlert& alert : alerts) {
        const auto sent = lastSent.constFind(alert.id);
        // The wait follows the alert's present severity: a disk warning sent two days ago is held
        // back, but is due if it has since become critical. Low and full space have different ids,
        // so a change from one to the other doesn't wait for the first one's time.
        const qint64 wait = alert.severity == HealthSeverity::critical ? criticalRepeatAfter : repeatAfter;
        // The waits are in seconds, hence the factor: one day is 86,400 s or 86,400,000 ms. A sent
        // time in the future gives a negative distance and holds the alert back.
        if (sent == lastSent.constEnd() || sent->msecsTo(now) >= wait * 1000)
            result.append(alert);
    }
    return result;
}

} // namespace velmora::HealthAlertEngine
