#pragma once

#include "Store/EnumText.h"

#include <QString>

#include <optional>

namespace velmora {
class OrganizerPhase;
}

namespace velmora::app {

// The live progress of one organizer analysis as the screen shows it: the
// stage, its completion, what the scan found so far, the pause state, the
// active time and the estimate of the time left in the stage. A plain value.
struct AnalysisProgress {
    enum class Stage { starting, waitingForAccess, scanning, duplicates, images, junk, planning };

    // The estimate needs more than this fraction of the stage done …
    static constexpr double minimumEstimateFraction = 0.03;
    // … and more than this many active seconds spent in the stage.
    static constexpr double minimumEstimateSeconds = 3.0;

    Stage stage = Stage::starting;
    std::optional<double> fraction;
    qint64 filesFound = 0;
    qint64 bytesFound = 0;
    QString currentFolder;
    bool isPaused = false;
    double activeSeconds = 0;
    std::optional<double> secondsRemaining;

    bool operator==(const AnalysisProgress&) const = default;

    // The progress after one report of the pipeline, `active` seconds (pauses
    // excluded) after the start. `stageStartedActive` holds the active
    // seconds at which the current stage began; it is moved on when the
    // stage changes.
    AnalysisProgress advanced(const OrganizerPhase& phase, double active, double& stageStartedActive,
                              bool paused) const;

    // The time left in a stage that is `fraction` done after `stageSeconds`;
    // none while either is too small to tell.
    static std::optional<double> estimate(std::optional<double> fraction, double stageSeconds);

    // The stage's title, through L.
    static QString title(Stage stage);
};

// "12 s", "1 min 5 s", "2 h 3 min": seconds rounded to the nearest whole one.
QString durationText(double seconds);

QString toRaw(AnalysisProgress::Stage stage);

} // namespace velmora::app

namespace velmora {
template <>
QList<app::AnalysisProgress::Stage> allCases<app::AnalysisProgress::Stage>();
} // namespace velmora
