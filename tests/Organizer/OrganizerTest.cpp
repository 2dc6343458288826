/*
 * Runs whole analyses through Organizer::analyze on a temporary home folder with real files, and
 * checks both the returned report and the phases reported on the way. makeHome lays out the tree,
 * analyzeCollecting runs an analysis while appending its phases to a list, and the small list
 * helpers reduce phases, moves and candidates to values that compare easily. Tests that need
 * control during the run act from inside the progress callback: they request a stop, or pause and
 * resume a PauseGate, at a chosen phase. The remaining tests vary the roots, the options and the
 * clock.
 */
#include "Organizer/Organizer.h"

#include "Files/PauseGate.h"
#include "Store/ByteCountFormatter.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"
#include "Support/TestEnv.h"

#include <QDateTime>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using namespace velmora;

namespace {

using Kind = OrganizerPhase::Kind;

// A home folder with something for every stage: two identical files, two
// sizes of one picture, an unfinished download (left two days ago: a newer
// one may still be running), a loose document, and two entries in the
// per-user cache folder (one above the junk minimum).
void makeHome(const test::TestFolder& folder)
{
    // The loose document. Several tests look for its planned move as the sign that planning did
    // its work.
    folder.write("home/Downloads/report.pdf", "a report");
    const QString partial = folder.write("home/Downloads/movie.mp4.part", QByteArray(5000, 'm'));
    // Two days are 2 * 86,400 = 172,800 seconds.
    const qint64 twoDaysAgo = QDateTime::currentSecsSinceEpoch() - 2 * 86'400;
    // utimensat takes the access time first and the modification time second; both are set to the
    // same moment.
    const struct timespec times[2] = {{time_t(twoDaysAgo), 0}, {time_t(twoDaysAgo), 0}};
    // ASSERT macros need a function that returns void, which is why makeHome returns nothing. A
    // failure here leaves makeHome only; the calling test goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(partial).constData(), times, 0), 0);
    // Both copies hold the same 14 bytes but lie in different folders, so the duplicate stage has
    // a pair to find across folders.
    folder.write("home/Downloads/notes.txt", "the same words");
    folder.write("home/Desktop/notes-again.txt", "the same words");
    // A picture with detail both ways along its rows (a flat or graded one
    // could not be told from another): four by four tiles.
    QImage picture(64, 48, QImage::Format_RGB32);
    // The parity of the tile numbers picks the colour: pixel (0, 0) gives 0 + 0, even, so the dark
    // one; pixel (20, 5) gives 1 + 0, odd, so the light one. The gradients stay in range, as 40 +
    // 63 = 103 is the highest changing channel.
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, (x / 16 + y / 12) % 2 ? qRgb(220, 200, 40 + x) : qRgb(30, 40 + y, 120));
    }
    // QImage::save creates no folders, so the target folder has to exist first.
    folder.mkdir("home/Desktop");
    ASSERT_TRUE(picture.save(folder.file("home/Desktop/photo.png")));
    // Exactly half of 64 by 48, so the proportions stay the same and each tile becomes 8 by 6
    // pixels.
    ASSERT_TRUE(picture.scaled(32, 24).save(folder.file("home/Desktop/photo-small.png")));
    // One million bytes against the five of the entry below: the first is listed as junk, the
    // second is measured but left out.
    folder.write("home/.cache/BigApp/data", QByteArray(1'000'000, 'c'));
    folder.write("home/.cache/Other/data", "small");
}

// Merges neighbouring repeats only, so many reports of one stage become one entry while a stage
// that came back later would show up twice. For example scanning, scanning, planning, scanning
// gives scanning, planning, scanning.
std::vector<std::string> kindsInOrder(const QList<OrganizerPhase>& phases)
{
    std::vector<std::string> out;
    for (const OrganizerPhase& phase : phases) {
        const std::string kind = toRaw(phase.kind()).toStdString();
        if (out.empty() || out.back() != kind)
            out.push_back(kind);
    }
    return out;
}

// Counts single reports, not stages: a stage that reports twice counts as 2.
qsizetype countOf(const QList<OrganizerPhase>& phases, Kind kind)
{
    return std::count_if(phases.begin(), phases.end(), [&](const OrganizerPhase& p) { return p.kind() == kind; });
}

QStringList sources(const QList<PlannedMove>& moves)
{
    QStringList out;
    for (const PlannedMove& move : moves)
        out.append(move.source);
    return out;
}

QStringList candidatePaths(const QList<CleanupCandidate>& candidates)
{
    QStringList out;
    for (const CleanupCandidate& candidate : candidates)
        out.append(candidate.file.path());
    return out;
}

// The pointer leads into the report's own list, so it holds only while that report lives and its
// candidates stay unchanged. Null means that no candidate has the path.
const CleanupCandidate* candidateFor(const OrganizationReport& report, const QString& path)
{
    for (const CleanupCandidate& candidate : report.candidates) {
        if (candidate.file.path() == path)
            return &candidate;
    }
    return nullptr;
}

// An analysis with the default stages that collects the phases it reports.
OrganizationReport analyzeCollecting(const QStringList& roots, const QString& home, QList<OrganizerPhase>& phases,
                                     const Organizer::Options& options = {})
{
    // The null pointer stands where other tests pass a PauseGate, so this run cannot be paused.
    // Phases are appended and the list is not cleared first, so callers hand in an empty one.
    return Organizer::analyze(roots, home, options, std::nullopt, std::nullopt, std::nullopt, nullptr,
                              [&](const OrganizerPhase& phase) { phases.append(phase); });
}

} // namespace

// The full run: with the home folder as root and default options, all five kinds of phase have to
// appear, each in one unbroken stretch.
TEST(Organizer, RunsEveryStageInOrderWhenTheHomeFolderIsScanned)
{
    test::TestFolder folder;
    makeHome(folder);
    const QString home = folder.home();
    QList<OrganizerPhase> phases;
    const OrganizationReport report = analyzeCollecting({home}, home, phases);

    EXPECT_EQ(kindsInOrder(phases),
              (std::vector<std::string>{"scanning", "findingDuplicates", "comparingImages", "measuringJunk", "planning"}));
    EXPECT_EQ(countOf(phases, Kind::planning), 1);
    EXPECT_EQ(phases.back(), OrganizerPhase::planning());
    // Each cache entry is reported with its path, including the one that turns out too small to be
    // listed in the junk report.
    QStringList measured;
    for (const OrganizerPhase& phase : phases) {
        if (phase.kind() == Kind::measuringJunk)
            measured.append(phase.path());
    }
    EXPECT_EQ(measured, QStringList({home + "/.cache/BigApp", home + "/.cache/Other"}));

    EXPECT_EQ(report.scan.roots, QStringList({home}));
    ASSERT_TRUE(report.junk.has_value());
    ASSERT_EQ(report.junk->items.size(), 1);
    EXPECT_EQ(report.junk->items[0].path, home + "/.cache/BigApp");

    // The unfinished download is a safe removal: a candidate, never a move.
    const QString partial = home + "/Downloads/movie.mp4.part";
    // The fatal check comes first because the next line reads through the pointer.
    ASSERT_NE(candidateFor(report, partial), nullptr);
    EXPECT_EQ(candidateFor(report, partial)->confidence, CleanupConfidence::high);
    EXPECT_FALSE(sources(report.moves).contains(partial));
    // A picture only rated for review may be both offered and sorted.
    const QString small = home + "/Desktop/photo-small.png";
    // Of the two sizes of the picture, the smaller one is the candidate offered for removal.
    ASSERT_NE(candidateFor(report, small), nullptr);
    EXPECT_EQ(candidateFor(report, small)->reason, CleanupReason::similarImage);
    EXPECT_TRUE(sources(report.moves).contains(small));
    EXPECT_TRUE(sources(report.moves).contains(home + "/Downloads/report.pdf"));
}

// Junk is measured only when the home folder is a root and the option is on. Each case takes away
// one of the two conditions and keeps the other.
TEST(Organizer, MeasuresNoJunkWithoutTheHomeFolderOrWhenTurnedOff)
{
    test::TestFolder folder;
    makeHome(folder);
    const QString home = folder.home();
    struct Case {
        const char* name;
        QStringList roots;
        bool includeJunk;
    };
    const Case cases[] = {
        {"only Downloads", {home + "/Downloads"}, true},
        {"home with junk turned off", {home}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Organizer::Options options;
        options.includeJunk = c.includeJunk;
        QList<OrganizerPhase> phases;
        const OrganizationReport report = analyzeCollecting(c.roots, home, phases, options);
        EXPECT_EQ(countOf(phases, Kind::measuringJunk), 0);
        EXPECT_EQ(countOf(phases, Kind::planning), 1);
        EXPECT_EQ(phases.back().kind(), Kind::planning);
        // An absent junk report says that nothing was measured, which differs from a report with
        // an empty list.
        EXPECT_FALSE(report.junk.has_value());
        EXPECT_TRUE(sources(report.moves).contains(home + "/Downloads/report.pdf"));
        EXPECT_TRUE(candidatePaths(report.candidates).contains(home + "/Downloads/movie.mp4.part"));
    }
}

TEST(Organizer, HomeAndDownloadsTogetherScanOnceAndMeasureJunkOnce)
{
    test::TestFolder folder;
    makeHome(folder);
    const QString home = folder.home();
    QList<OrganizerPhase> phases;
    const OrganizationReport report = analyzeCollecting({home, home + "/Downloads"}, home, phases);
    // Downloads lies inside home, so it is dropped from the roots. Kept, it would have its files
    // walked twice.
    EXPECT_EQ(report.scan.roots, QStringList({home}));
    EXPECT_EQ(countOf(phases, Kind::measuringJunk), 2); // the two cache entries, measured once
    ASSERT_TRUE(report.junk.has_value());
    EXPECT_TRUE(sources(report.moves).contains(home + "/Downloads/report.pdf"));
}

TEST(Organizer, RunsTheSameWithoutAProgressCallback)
{
    test::TestFolder folder;
    makeHome(folder);
    const QString home = folder.home();
    QList<OrganizerPhase> phases;
    const OrganizationReport withProgress = analyzeCollecting({home}, home, phases);
    // Everything after the home folder is left at its default here. The tree does not change
    // between the two runs, so moves, candidates, junk and files must be equal; durations may
    // differ and are not compared.
    const OrganizationReport without = Organizer::analyze({home}, home);
    EXPECT_EQ(without.moves, withProgress.moves);
    EXPECT_EQ(without.candidates, withProgress.candidates);
    EXPECT_EQ(without.junk, withProgress.junk);
    EXPECT_EQ(without.scan.files, withProgress.scan.files);
}

TEST(Organizer, CancellingInAStageEndsTheAnalysisWithoutAReport)
{
    test::TestFolder folder;
    makeHome(folder);
    const QString home = folder.home();
    // A stop asked for at any report, up to the last one of a stage and
    // while planning, ends as cancelled: never a finished report.
    struct Case {
        const char* name;
        // Tells at which report the stop is requested. It may match several reports of a run,
        // which does no harm, as a repeated stop request has no effect.
        std::function<bool(const OrganizerPhase&)> stopsAt;
        bool planningReached;
    };
    const Case cases[] = {
        {"first scan report", [](const OrganizerPhase& p) { return p.kind() == Kind::scanning; }, false},
        {"first duplicate report", [](const OrganizerPhase& p) { return p.kind() == Kind::findingDuplicates; }, false},
        {"last duplicate group",
         [](const OrganizerPhase& p) {
             // The check for a positive total keeps a report of 0 out of 0 bytes from passing as
             // the last one.
             return p.kind() == Kind::findingDuplicates && p.totalBytes() > 0 && p.checkedBytes() == p.totalBytes();
         },
         false},
        {"first photo report", [](const OrganizerPhase& p) { return p.kind() == Kind::comparingImages; }, false},
        {"last photo",
         [](const OrganizerPhase& p) {
             // As with the bytes above, 0 of 0 photos must not count as the end of the stage.
             return p.kind() == Kind::comparingImages && p.total() > 0 && p.done() == p.total();
         },
         false},
        {"junk", [](const OrganizerPhase& p) { return p.kind() == Kind::measuringJunk; }, false},
        {"planning", [](const OrganizerPhase& p) { return p.kind() == Kind::planning; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::stop_source stop;
        bool stopped = false;
        bool planned = false;
        try {
            // The stop is requested from within the callback, which returns normally. The analysis
            // has to notice the token itself and throw.
            Organizer::analyze({home}, home, {}, std::nullopt, std::nullopt, std::nullopt, nullptr,
                               [&](const OrganizerPhase& phase) {
                                   if (c.stopsAt(phase)) {
                                       stopped = true;
                                       stop.request_stop();
                                   }
                                   // Noted after the stop check and without leaving early, so the
                                   // planning case records both the stop and that planning was
                                   // reached.
                                   planned = planned || phase.kind() == Kind::planning;
                               },
                               stop.get_token());
            // Records a failure without leaving the test, so the checks below and the remaining
            // cases still run.
            ADD_FAILURE() << "the analysis was not cancelled";
        } catch (const ToolError& error) {
            EXPECT_EQ(error, ToolError::cancelled());
        }
        // Shows that the predicate matched some report. Without this, a stage that was never
        // reported could not be told from one that handled the stop.
        EXPECT_TRUE(stopped);
        EXPECT_EQ(planned, c.planningReached);
    }
}

TEST(Organizer, EveryStageWaitsAtThePauseGate)
{
    test::TestFolder folder;
    makeHome(folder);
    const QString home = folder.home();
    // Planning is left out because it no longer waits at the gate. Each stage gets a gate of its
    // own, since an analysis leaves its gate closed and a closed gate refuses pauses.
    for (Kind stage : {Kind::scanning, Kind::findingDuplicates, Kind::comparingImages, Kind::measuringJunk}) {
        SCOPED_TRACE(toRaw(stage).toStdString());
        PauseGate gate;
        std::atomic<bool> resumed = false;
        // Declared after the gate and the flag that its thread uses, so it is destroyed, and
        // thereby joined, before them.
        std::jthread resumer;
        bool resumedBeforePlanning = false;
        Organizer::analyze({home}, home, {}, std::nullopt, std::nullopt, std::nullopt, &gate,
                           [&](const OrganizerPhase& phase) {
                               // An empty jthread is not joinable, so this also serves as the "not
                               // paused yet" flag: only the stage's first report pauses.
                               if (phase.kind() == stage && !resumer.joinable()) {
                                   // The pause has to come before the thread starts. In the other
                                   // order the resume could run first, and nothing would end the
                                   // pause that follows.
                                   gate.pause();
                                   resumer = std::jthread([&] {
                                       std::this_thread::sleep_for(std::chrono::milliseconds(200));
                                       // Set before the gate opens, so an analysis released by
                                       // this resume already finds the flag true.
                                       resumed = true;
                                       gate.resume();
                                   });
                               }
                               if (phase.kind() == Kind::planning)
                                   resumedBeforePlanning = resumed;
                           });
        // Proves that the stage was reported at all, since the thread is started only then.
        EXPECT_TRUE(resumer.joinable());
        EXPECT_TRUE(resumedBeforePlanning);
    }
}

// Planning no longer waits: a pause asked for from then on is refused, so the
// screen never shows one that nobody keeps.
TEST(Organizer, PausesAreRefusedOnceTheLastWaitIsPassed)
{
    test::TestFolder folder;
    makeHome(folder);
    const QString home = folder.home();
    PauseGate gate;
    // Both flags start at the opposite of what is expected, so a callback that is never called for
    // a phase fails the test.
    bool pausedInScan = false;
    bool pausedInPlanning = true;
    Organizer::analyze({home}, home, {}, std::nullopt, std::nullopt, std::nullopt, &gate,
                       [&](const OrganizerPhase& phase) {
                           if (phase.kind() == Kind::scanning && !pausedInScan) {
                               // pause() returns whether the pause was accepted. It is taken back
                               // at once, so the analysis does not stay waiting.
                               pausedInScan = gate.pause();
                               gate.resume();
                           }
                           if (phase.kind() == Kind::planning)
                               pausedInPlanning = gate.pause();
                       });
    EXPECT_TRUE(pausedInScan);
    EXPECT_FALSE(pausedInPlanning);
    // The gate stays closed after the analysis, and the refused pause has left no paused state
    // behind.
    EXPECT_TRUE(gate.isClosed());
    EXPECT_FALSE(gate.isPaused());
}

// The summary gives the time of the whole analysis, not of the walk alone.
TEST(Organizer, TheReportTakesTheWholeAnalysisTime)
{
    test::TestFolder folder;
    makeHome(folder);
    const QString home = folder.home();
    const auto start = std::chrono::steady_clock::now();
    int reads = 0;
    // Counts its own readings: the first returns the start, every later one the start plus 1100
    // ms.
    const Organizer::Clock clock = [&] {
        // The start, then the end 1.1 s later.
        return start + std::chrono::milliseconds(reads++ == 0 ? 0 : 1100);
    };
    const OrganizationReport report = Organizer::analyze({home}, home, {}, std::nullopt, std::nullopt, std::nullopt,
                                                         nullptr, {}, {}, clock);
    // A third reading would also return 1100 ms and leave the duration unchanged, so the number of
    // readings is checked by itself.
    EXPECT_EQ(reads, 2);
    EXPECT_DOUBLE_EQ(report.duration, 1.1);
    EXPECT_LT(report.scan.duration, 1.1); // the walk's own time stays in the scan
    // The expected text goes through L like the real one, so only the figures and their order are
    // fixed here. What follows that first sentence is left open.
    EXPECT_TRUE(report.summaryText().startsWith(
        L("Scanned %@ items (%@) in %@ in %@ s.", {report.scan.files.size(), formatFileBytes(report.scan.totalBytes()),
                                                    report.scan.roots.join(QStringLiteral(", ")), QStringLiteral("1.1")})));
}

TEST(Organizer, AScanWithoutUsableRootsFails)
{
    test::TestFolder folder;
    try {
        // The list of roots is empty although a home folder is given: home is not used in place of
        // missing roots.
        Organizer::analyze({}, folder.home());
        ADD_FAILURE() << "an analysis without roots succeeded";
    } catch (const ToolError& error) {
        EXPECT_EQ(error, ToolError::noAuthorizedDirectories());
    }
}
