#pragma once

#include "Files/FileScanner.h"
#include "Files/OrganizerRule.h"
#include "Organizer/CleanupAnalyzer.h"
#include "Organizer/JunkScanner.h"
#include "Organizer/OrganizationReport.h"
#include "Organizer/OrganizerPhase.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

class PauseGate;

// The settings of one analysis.
struct OrganizerOptions {
    FileScanner::Options scan;
    CleanupAnalyzer::Options cleanup;
    bool includeJunk = true;
    QList<OrganizerRule> rules;

    bool operator==(const OrganizerOptions&) const = default;
};

// The analysis behind the organizer screen: scan the chosen folders, find
// clean-up candidates, measure junk when the scan covers the home folder,
// plan the sorting of loose files, and return it all as one report. Holds no
// state; each call is independent.
class Organizer {
public:
    using Options = OrganizerOptions;
    // Called from the thread of the stage that reports; must return quickly.
    using Progress = std::function<void(const OrganizerPhase& phase)>;
    // The time the report's duration is measured with.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    Organizer() = delete;

    // Runs the stages one after another on the calling thread. Absent
    // `scanner`, `analyzer` or `junkScanner` select the default ones for the
    // normalised `home`. `pause` is handed to every stage; the call closes
    // it at its last wait, before planning, which neither pauses nor checks
    // (a gate serves one analysis). Throws the error of the stage that
    // failed, unchanged (ToolError::noAuthorizedDirectories when no root is
    // usable); a stop requested before the report is returned always ends
    // as ToolError::cancelled; nothing partial is returned. The report's
    // duration is the call's time on `clock` (steady time when absent),
    // paused time left out.
    static OrganizationReport analyze(const QStringList& roots, const QString& home, const Options& options = {},
                                      const std::optional<FileScanner>& scanner = std::nullopt,
                                      const std::optional<CleanupAnalyzer>& analyzer = std::nullopt,
                                      const std::optional<JunkScanner>& junkScanner = std::nullopt,
                                      PauseGate* pause = nullptr, const Progress& progress = {},
                                      const std::stop_token& stop = {}, const Clock& clock = {});
};

} // namespace velmora
