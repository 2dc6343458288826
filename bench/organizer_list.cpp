// Times the Organizer's clean-up tab over one report of many candidates:
// publishing the report (with its selection index, built off the main thread
// in the application), making the tab with its list model and first paint,
// ticking single rows and "Select All “Safe”". Offscreen; everything lives in
// a fresh folder under the base, removed afterwards.
//
//   bench_organizer_list [candidates] [base folder]

#include "AppModel/AppModel.h"
#include "Files/SettingsStore.h"
#include "Network/NetworkEndpoints.h"
#include "Organizer/OrganizerListModel.h"
#include "Organizer/OrganizerListTab.h"
#include "Organizer/OrganizerModel.h"
#include "Platform/UserDefaults.h"
#include "Store/DiagnosticsLog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QSettings>

#include <cstdio>

using namespace velmora;
using namespace velmora::app;

namespace {

// Everything is derived from i, with no random part, so runs with the same count measure the same
// report.
OrganizationReport makeReport(int count)
{
    OrganizationReport report;
    report.candidates.reserve(count);
    const CleanupReason reasons[] = {CleanupReason::duplicate, CleanupReason::numberedCopy,
                                     CleanupReason::staleDownload, CleanupReason::largeUnused};
    for (int i = 0; i < count; ++i) {
        // The files are spread over 500 folders: 300,000 candidates put 600 in each.
        const QString folder = QStringLiteral("/data/folder%1").arg(i % 500);
        const QString path = folder + QStringLiteral("/file-%1.bin").arg(i);
        CleanupCandidate candidate;
        candidate.file = ScannedFile(path, 1000 + i, FileCategory::other, std::nullopt, std::nullopt,
                                     QStringLiteral("/data"), folder, false);
        candidate.reason = reasons[i % 4];
        // One in three is high confidence, 100,000 of 300,000. As reasons repeat every 4 and
        // confidence every 3, the pattern repeats every 12 and each reason gets both levels.
        candidate.confidence = i % 3 == 0 ? CleanupConfidence::high : CleanupConfidence::medium;
        candidate.detail = QStringLiteral("Same contents as another file");
        report.candidates.append(std::move(candidate));
    }
    return report;
}

double ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 300'000;
    const QString base = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/home/quenfold-bench-organizer");
    const QString home = base + QStringLiteral("/home");
    QDir().mkpath(home);
    // The environment is set before the application, the settings and the model exist, so that
    // what they look up through these variables falls inside the bench folder.
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    // A platform chosen by the caller is kept, so the bench can also be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // status lives outside the block because the block's end destroys the tab, the models and the
    // application. Only then is the folder they use removed.
    int status = 0;
    {
        QApplication application(argc, argv);
        DiagnosticsLog log(DiagnosticsLog::sharedCapacity, LogLevel::warning, false);
        auto defaults = UserDefaults::open(home + QStringLiteral("/defaults.json"));
        AppModel app(std::make_unique<SettingsStore>(*defaults, log),
                     home + QStringLiteral("/.local/share/Velmora/assistant.sqlite"), log, HealthServices::system(home, NetworkEndpoints{}, log));
        OrganizerModel model(app);

        OrganizationReport report = makeReport(count);
        QElapsedTimer timer;
        timer.start();
        // Built here only to time it alone, and before showReport, since the report is moved away
        // there. The publish figure includes its own index, so the two times must not be added up.
        const OrganizerModel::Indexes indexes = OrganizerModel::Indexes::of(report);
        const double indexMs = ms(timer);
        (void)indexes;

        timer.restart();
        model.showReport(std::move(report), SizeNode());
        const double publishMs = ms(timer);

        timer.restart();
        OrganizerListTab tab(OrganizerListTab::Kind::candidates, model);
        tab.resize(1000, 700);
        tab.show();
        // show only queues the first paint. Handling the events here brings it into the measured
        // time.
        QApplication::processEvents();
        const double openMs = ms(timer);

        constexpr int ticks = 200;
        timer.restart();
        // Rows 1 to 200 are ticked. Events are handled after each tick, as otherwise the repaints
        // could merge into one and the mean would come out too low.
        for (int i = 0; i < ticks; ++i) {
            tab.listModel()->setChecked(1 + i, true);
            QApplication::processEvents();
        }
        const double tickMs = ms(timer) / ticks;

        timer.restart();
        // The 200 rows ticked above are still ticked when this starts, so it isn't timed from an
        // empty selection.
        tab.selectAll();
        QApplication::processEvents();
        const double safeMs = ms(timer);

        std::printf("candidates %d, rows %d\n", count, tab.listModel()->rowCount());
        std::printf("selection index (worker thread in the application): %.1f ms\n", indexMs);
        std::printf("publish report (main thread, index included): %.1f ms\n", publishMs);
        std::printf("open clean-up tab with first paint: %.1f ms\n", openMs);
        std::printf("tick one row and repaint: %.3f ms mean over %d\n", tickMs, ticks);
        std::printf("Select All \"Safe\" (%lld chosen): %.1f ms\n", qlonglong(model.selectedCandidateCount()), safeMs);
        // The list must hold every candidate plus four more rows, as many as makeReport has
        // reasons: 300,004 for 300,000. A count too small to use all four reasons may not fit this
        // check.
        status = tab.listModel()->rowCount() == count + 4 ? 0 : 1;
    }
    // This removes the whole base folder, not just the home made in it, so the second argument
    // must not name a folder with other contents.
    QDir(base).removeRecursively();
    return status;
}
