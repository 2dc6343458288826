/*
 * Turns the phase reports of a running analysis into successive progress values, and those values
 * into text. Each report is applied to a copy of the previous value, so the file and byte counts
 * of the scan stay in place during the later stages. The caller keeps the start of the current
 * stage between calls and passes it in again, because the estimate of the time left is computed
 * from it. Titles and durations go through localization, while the raw stage names are fixed
 * strings.
 */
#include "Organizer/AnalysisProgress.h"

#include "Organizer/OrganizerPhase.h"
#include "Store/Localization.h"

#include <algorithm>
#include <cmath>

namespace velmora::app {

namespace {

constexpr qint64 secondsPerMinute = 60;
constexpr qint64 secondsPerHour = 3600;

// A total below 1 gives no fraction, which also keeps zero out of the division; 50 of 200 gives
// 0.25.
std::optional<double> ratio(double done, double total)
{
    if (total < 1)
        return std::nullopt;
    return done / total;
}

} // namespace

AnalysisProgress AnalysisProgress::advanced(const OrganizerPhase& phase, double active, double& stageStartedActive,
                                            bool paused) const
{
    AnalysisProgress next = *this;
    switch (phase.kind()) {
    case OrganizerPhase::Kind::scanning: {
        const ScanProgress& scan = phase.scanProgress();
        next.stage = Stage::scanning;
        next.fraction = ratio(double(scan.completedUnits), double(scan.totalUnits));
        // A scan that completes more units than were announced stays at 1: 120 of 100 gives 1.0,
        // not 1.2.
        if (next.fraction)
            next.fraction = std::min(*next.fraction, 1.0);
        next.filesFound = scan.filesFound;
        next.bytesFound = scan.bytesFound;
        // A report without a folder keeps the last known one, so the shown path does not blink out
        // between reports.
        if (!scan.currentFolder.isEmpty())
            next.currentFolder = scan.currentFolder;
        break;
    }
    case OrganizerPhase::Kind::measuringJunk:
        next.stage = Stage::junk;
        // Cleared explicitly, because the copy still carries the fraction of the stage before.
        next.fraction = std::nullopt;
        next.currentFolder = phase.path();
        break;
    case OrganizerPhase::Kind::findingDuplicates:
        // Reported as given, above 1 too: the pipeline's byte totals are
        // estimates made before hashing.
        next.stage = Stage::duplicates;
        next.fraction = ratio(double(phase.checkedBytes()), double(phase.totalBytes()));
        break;
    case OrganizerPhase::Kind::comparingImages:
        next.stage = Stage::images;
        next.fraction = ratio(phase.done(), phase.total());
        break;
    case OrganizerPhase::Kind::planning:
        next.stage = Stage::planning;
        next.fraction = std::nullopt;
        break;
    }
    // Compares with the old value and has to come before the estimate: the first report of a new
    // stage then counts 0 seconds in it and gets no estimate based on the time of the stage
    // before.
    if (next.stage != stage)
        stageStartedActive = active;
    next.secondsRemaining = estimate(next.fraction, active - stageStartedActive);
    next.isPaused = paused;
    next.activeSeconds = active;
    return next;
}

std::optional<double> AnalysisProgress::estimate(std::optional<double> fraction, double stageSeconds)
{
    // Written as negated comparisons so that a NaN fails them too. Exactly 0.03 or exactly 3
    // seconds is not enough.
    if (!fraction || !(*fraction > minimumEstimateFraction) || !(stageSeconds > minimumEstimateSeconds))
        return std::nullopt;
    // Assumes the stage goes on at its average speed: a quarter done after 10 s means 40 s in all
    // and 30 s left. A fraction above 1 makes the result negative, which is returned as 0.
    const double left = stageSeconds / *fraction - stageSeconds;
    return std::isnan(left) || left < 0 ? 0.0 : left;
}

QString AnalysisProgress::title(Stage stage)
{
    switch (stage) {
    case Stage::starting: return L("Starting…");
    case Stage::waitingForAccess:
        return L("Waiting for folder access — if macOS asks to allow access to a folder, choose Allow.");
    case Stage::scanning: return L("Scanning files");
    case Stage::duplicates: return L("Checking for exact duplicates");
    case Stage::images: return L("Comparing photos for near-duplicates");
    case Stage::junk: return L("Measuring caches, logs and backups");
    case Stage::planning: return L("Building the plan…");
    }
    return {};
}

// Only the two largest units are shown: 3725 s reads as 1 h and 2 min, the last 5 s dropped.
// Rounding comes before the choice of unit, so 59.6 s becomes 1 min 0 s. A non-finite value counts
// as 0, and the clamp keeps the rest within what std::llround can return.
QString durationText(double seconds)
{
    // std::llround rounds halves away from zero.
    const qint64 s = std::isfinite(seconds) ? std::llround(std::clamp(seconds, -1e15, 1e15)) : 0;
    if (s >= secondsPerMinute) {
        if (s > secondsPerHour - 1)
            return L("%@ h %@ min", {s / secondsPerHour, (s % secondsPerHour) / secondsPerMinute});
        return L("%@ min %@ s", {s / secondsPerMinute, s % secondsPerMinute});
    }
    return L("%@ s", {s});
}

QString toRaw(AnalysisProgress::Stage stage)
{
    switch (stage) {
    case AnalysisProgress::Stage::starting: return QStringLiteral("starting");
    case AnalysisProgress::Stage::waitingForAccess: return QStringLiteral("waitingForAccess");
    case AnalysisProgress::Stage::scanning: return QStringLiteral("scanning");
    case AnalysisProgress::Stage::duplicates: return QStringLiteral("duplicates");
    case AnalysisProgress::Stage::images: return QStringLiteral("images");
    case AnalysisProgress::Stage::junk: return QStringLiteral("junk");
    case AnalysisProgress::Stage::planning: return QStringLiteral("planning");
    }
    return {};
}

} // namespace velmora::app

namespace velmora {

// Written by hand in the order of the enum; a stage added there has to be added here too.
template <>
QList<app::AnalysisProgress::Stage> allCases<app::AnalysisProgress::Stage>()
{
    using Stage = app::AnalysisProgress::Stage;
    return {Stage::starting, Stage::waitingForAccess, Stage::scanning, Stage::duplicates,
            Stage::images,   Stage::junk,             Stage::planning};
}

} // namespace velmora
