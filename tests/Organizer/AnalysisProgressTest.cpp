#include "Organizer/AnalysisProgress.h"

#include "Organizer/OrganizerPhase.h"

#include <gtest/gtest.h>

namespace velmora::app {
namespace {

using Stage = AnalysisProgress::Stage;

ScanProgress scan(qint64 files, qint64 bytes, qint64 done, qint64 total, const QString& folder)
{
    ScanProgress progress;
    progress.filesFound = files;
    progress.bytesFound = bytes;
    progress.completedUnits = done;
    progress.totalUnits = total;
    progress.currentFolder = folder;
    return progress;
}

TEST(AnalysisProgressTest, MapsEveryPipelinePhase)
{
    AnalysisProgress start;
    start.filesFound = 7;
    start.bytesFound = 70;
    start.currentFolder = QStringLiteral("/before");
    struct Case {
        const char* name;
        OrganizerPhase phase;
        Stage stage;
        std::optional<double> fraction;
        qint64 files;
        qint64 bytes;
        QString folder;
    };
    const Case cases[] = {
        {"scan", OrganizerPhase::scanning(scan(10, 1000, 1, 4, QStringLiteral("/r/a"))), Stage::scanning, 0.25, 10,
         1000, QStringLiteral("/r/a")},
        {"scan without total", OrganizerPhase::scanning(scan(10, 1000, 3, 0, QString())), Stage::scanning,
         std::nullopt, 10, 1000, QStringLiteral("/before")},
        {"scan capped at 1", OrganizerPhase::scanning(scan(1, 1, 9, 4, QStringLiteral("/r"))), Stage::scanning, 1.0,
         1, 1, QStringLiteral("/r")},
        {"junk", OrganizerPhase::measuringJunk(QStringLiteral("/h/.cache/x")), Stage::junk, std::nullopt, 7, 70,
         QStringLiteral("/h/.cache/x")},
        {"duplicates", OrganizerPhase::findingDuplicates(50, 200), Stage::duplicates, 0.25, 7, 70,
         QStringLiteral("/before")},
        {"duplicates above 1", OrganizerPhase::findingDuplicates(300, 200), Stage::duplicates, 1.5, 7, 70,
         QStringLiteral("/before")},
        {"duplicates without total", OrganizerPhase::findingDuplicates(5, 0), Stage::duplicates, std::nullopt, 7, 70,
         QStringLiteral("/before")},
        {"images", OrganizerPhase::comparingImages(3, 4), Stage::images, 0.75, 7, 70, QStringLiteral("/before")},
        {"images without total", OrganizerPhase::comparingImages(0, 0), Stage::images, std::nullopt, 7, 70,
         QStringLiteral("/before")},
        {"planning", OrganizerPhase::planning(), Stage::planning, std::nullopt, 7, 70, QStringLiteral("/before")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double stageStarted = 0;
        const AnalysisProgress next = start.advanced(c.phase, 12.5, stageStarted, true);
        EXPECT_EQ(next.stage, c.stage);
        EXPECT_EQ(next.fraction, c.fraction);
        EXPECT_EQ(next.filesFound, c.files);
        EXPECT_EQ(next.bytesFound, c.bytes);
        EXPECT_EQ(next.currentFolder, c.folder);
        EXPECT_TRUE(next.isPaused);
        EXPECT_EQ(next.activeSeconds, 12.5);
        // Every stage differs from `starting`: the stage clock restarts.
        EXPECT_EQ(stageStarted, 12.5);
        EXPECT_EQ(next.secondsRemaining, std::nullopt);
    }
}

TEST(AnalysisProgressTest, EstimateNeedsEnoughProgressAndTime)
{
    struct Case {
        const char* name;
        std::optional<double> fraction;
        double stageSeconds;
        std::optional<double> estimate;
    };
    const Case cases[] = {
        {"half after 10 s", 0.5, 10, 10.0},
        {"fraction exactly 0.03", 0.03, 100, std::nullopt},
        {"exactly 3 s", 0.5, 3.0, std::nullopt},
        {"just above both", 0.031, 3.1, 3.1 / 0.031 - 3.1},
        {"no fraction", std::nullopt, 100, std::nullopt},
        {"done beyond whole", 1.5, 10, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> estimate = AnalysisProgress::estimate(c.fraction, c.stageSeconds);
        ASSERT_EQ(estimate.has_value(), c.estimate.has_value());
        if (estimate) {
            EXPECT_DOUBLE_EQ(*estimate, *c.estimate);
        }
    }
}

TEST(AnalysisProgressTest, TheStageClockRunsFromTheStagesFirstReport)
{
    AnalysisProgress progress;
    double stageStarted = 0;
    progress = progress.advanced(OrganizerPhase::scanning(scan(1, 1, 1, 10, QString())), 4, stageStarted, false);
    EXPECT_EQ(stageStarted, 4);
    EXPECT_EQ(progress.secondsRemaining, std::nullopt); // 0 s in the stage
    progress = progress.advanced(OrganizerPhase::scanning(scan(1, 1, 5, 10, QString())), 14, stageStarted, false);
    EXPECT_EQ(stageStarted, 4);
    ASSERT_TRUE(progress.secondsRemaining.has_value());
    EXPECT_DOUBLE_EQ(*progress.secondsRemaining, 10.0);
    progress = progress.advanced(OrganizerPhase::findingDuplicates(1, 2), 20, stageStarted, false);
    EXPECT_EQ(stageStarted, 20);
    EXPECT_EQ(progress.secondsRemaining, std::nullopt);
}

TEST(AnalysisProgressTest, DurationTexts)
{
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {{0, "0 s"},          {12.4, "12 s"},          {59.4, "59 s"},
                          {59.5, "1 min 0 s"}, {125, "2 min 5 s"},      {3599, "59 min 59 s"},
                          {3600, "1 h 0 min"}, {7384, "2 h 3 min"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(durationText(c.seconds), QString::fromUtf8(c.text));
    }
}

} // namespace
} // namespace velmora::app
