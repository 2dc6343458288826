/*
 * Runs one analysis from scan to finished report. The scan result feeds the clean-up analysis, the
 * junk measurement and the planning, and the candidates found decide which files the planning
 * leaves out. The pause gate and stop token go through the stages up to the last wait; after it
 * only the stop token is looked at. An exception from a stage passes straight through, and the
 * report is filled in only after the last stop check.
 */
#include "Organizer/Organizer.h"

#include "Files/OrganizationPlanner.h"
#include "Files/PauseGate.h"
#include "Platform/ApplicationIdentity.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/ToolError.h"

#include <QSet>

#include <algorithm>

namespace velmora {

namespace {

// The junk report when junk is wanted and some root is the junk scanner's
// home folder or one of its ancestors; the junk scan runs at most once.
std::optional<JunkReport> measureJunk(const ScanResult& scan, const JunkScanner& junkScanner, bool includeJunk,
                                      const PauseGate* pause, const Organizer::Progress& progress,
                                      const std::stop_token& stop)
{
    // An absent report means junk was not measured, which the summary treats differently from a
    // report without items.
    if (!includeJunk)
        return std::nullopt;
    for (const QString& root : scan.roots) {
        // The home folder must lie at or below the root: a root of /Users covers the home
        // /Users/me, but /Users/me/Documents does not.
        if (!DirectoryAuthorizer::isDescendant(junkScanner.home(), root))
            continue;
        JunkScanner::Progress forward;
        // Stays empty when nobody listens, since calling an empty std::function inside the wrapper
        // would throw.
        if (progress)
            forward = [&](const QString& path) { progress(OrganizerPhase::measuringJunk(path)); };
        return junkScanner.scan(stop, pause, forward);
    }
    return std::nullopt;
}

} // namespace

OrganizationReport Organizer::analyze(const QStringList& roots, const QString& home, const Options& options,
                                      const std::optional<FileScanner>& scanner,
                                      const std::optional<CleanupAnalyzer>& analyzer,
                                      const std::optional<JunkScanner>& junkScanner, PauseGate* pause,
                                      const Progress& progress, const std::stop_token& stop, const Clock& clock)
{
    const auto now = [&clock] { return clock ? clock() : std::chrono::steady_clock::now(); };
    const auto startedAt = now();
    // The gate may already hold paused time from before this call, so only the growth from here on
    // is taken off.
    const double pausedBefore = pause ? pause->pausedDuration() : 0;
    const QString normalizedHome = DirectoryAuthorizer::normalize(home);

    FileScanner::ProgressCallback scanProgress;
    if (progress)
        scanProgress = [&](const ScanProgress& value) { progress(OrganizerPhase::scanning(value)); };
    // One branch is a temporary, so the conditional makes a new object either way: a given scanner
    // is copied, and the const reference keeps the object alive until the function returns. The
    // analyzer and junk scanner below work the same way.
    const FileScanner& fileScanner = scanner ? *scanner : FileScanner(normalizedHome);
    ScanResult scan = fileScanner.scan(roots, options.scan, pause, scanProgress, stop);

    CleanupAnalyzer::ByteProgress byteProgress;
    CleanupAnalyzer::ImageProgress imageProgress;
    if (progress) {
        byteProgress = [&](qint64 checked, qint64 total) {
            progress(OrganizerPhase::findingDuplicates(checked, total));
        };
        imageProgress = [&](int done, int total) { progress(OrganizerPhase::comparingImages(done, total)); };
    }
    const CleanupAnalyzer& cleanupAnalyzer =
        analyzer ? *analyzer
                 : CleanupAnalyzer(normalizedHome, QDateTime::currentDateTimeUtc(),
                                   CleanupAnalyzer::defaultLastUsedDate());
    QList<CleanupCandidate> candidates =
        cleanupAnalyzer.analyze(scan.files, options.cleanup, stop, pause, byteProgress, imageProgress);

    const JunkScanner& junk = junkScanner ? *junkScanner
                                          : JunkScanner(normalizedHome, JunkScanner::defaultMinimumBytes,
                                                        ownApplicationIdentifier());
    std::optional<JunkReport> junkReport = measureJunk(scan, junk, options.includeJunk, pause, progress, stop);

    // Planning neither pauses nor checks for cancellation: the work's last
    // wait is here, and the closed gate refuses any later pause.
    if (pause)
        pause->waitForTheLastTime(stop);
    else if (stop.stop_requested())
        throw ToolError::cancelled();
    if (progress)
        progress(OrganizerPhase::planning());
    // High-confidence candidates are proposed for removal, so they are not
    // also proposed for sorting.
    QSet<QString> excluded;
    // Only the high rating excludes a file. Candidates rated medium or low can still appear among
    // the moves, so a file may be in both lists.
    for (const CleanupCandidate& candidate : candidates) {
        if (candidate.confidence == CleanupConfidence::high)
            excluded.insert(candidate.file.path());
    }
    QList<PlannedMove> moves =
        OrganizationPlanner(normalizedHome).plan(scan, excluded, options.rules, QDateTime::currentDateTimeUtc());

    // A stop asked for while planning ran is still answered.
    if (stop.stop_requested())
        throw ToolError::cancelled();

    OrganizationReport report;
    // The scan and candidates can be moved out only now, because the planning above still reads
    // the scan and the exclusions are built from the candidates.
    report.scan = std::move(scan);
    report.moves = std::move(moves);
    report.candidates = std::move(candidates);
    report.junk = std::move(junkReport);
    report.createdAt = QDateTime::currentDateTimeUtc();
    const double paused = pause ? pause->pausedDuration() - pausedBefore : 0;
    // If the gate's paused time went from 10 to 14 seconds while the clock advanced by 20, the
    // duration is 16. The floor of 0 covers paused time greater than the clock's own advance.
    report.duration = std::max(std::chrono::duration<double>(now() - startedAt).count() - paused, 0.0);
    return report;
}

} // namespace velmora
