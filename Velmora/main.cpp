#include "AppModel/BuildInfo.h"
#include "Design/PaintThreads.h"
#include "Network/NetworkEndpoints.h"
#include "Organizer/PdfRenderHelper.h"
#include "Organizer/PdfRenderProtocol.h"
#include "Platform/SingleInstance.h"
#include "Platform/UserDefaults.h"
#include "Shell/AppIcon.h"
#include "Shell/VelmoraApp.h"
#include "Store/ConversationStore.h"
#include "Store/DataFolder.h"
#include "Store/DiagnosticsLog.h"
#include "Store/FailureReason.h"
#include "Store/Localization.h"

#include <QApplication>
#include <QDir>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// How long a start waits for the running copy to answer. Test hook:
// QUENFOLD_TEST_HANDOVER_MS shortens it, so that a test of a copy that never
// answers does not wait the full time.
std::chrono::milliseconds handOverPatience()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QUENFOLD_TEST_HANDOVER_MS", &ok);
    return ok && ms >= 0 ? std::chrono::milliseconds(ms) : velmora::SingleInstance::handOverPatience;
}

} // namespace

int main(int argc, char* argv[])
{
    // The preview's PDF helper: before any window, settings or lock, as it
    // only draws one untrusted file for the window that started it.
    if (argc >= 2 && std::strcmp(argv[1], velmora::app::PdfRenderProtocol::renderArgument) == 0)
        return velmora::app::PdfRenderHelper::run(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenfold"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(velmora::app::BuildInfo::version());
    QApplication::setWindowIcon(velmora::app::appIcon());
    velmora::app::PaintThreads::keepFillsOnOneThread();

    // The system's own text of a failure the screens show only by its kind.
    velmora::setSystemFailureLog(&velmora::DiagnosticsLog::shared());
    auto defaults = velmora::UserDefaults::open();
    velmora::Localization::loadLanguage(velmora::AppLanguages::effectiveCode(*defaults));

    // One copy per user: a second start brings the running window forward
    // and ends before it opens the journal, the database or the folder watch.
    // A copy started by Restart Now waits instead for the one it replaces,
    // which no longer answers, to end.
    velmora::SingleInstance instance(velmora::SingleInstance::defaultRuntimeFolder());
    const bool restarted = QCoreApplication::arguments().contains(QLatin1String(velmora::SingleInstance::restartArgument));
    if (restarted ? !instance.claimWhenFree() : !instance.claim()) {
        if (instance.handOver(handOverPatience()))
            return 0;
        // The running copy may have ended in between.
        if (!instance.claim()) {
            std::fprintf(stderr, "%s\n", qPrintable(velmora::L("Quenfold is already running but does not answer.")));
            return 1;
        }
    }

    // What a write killed half-way (a crash, a power cut) left behind; a
    // write running now, by another program or tool, keeps its file.
    velmora::DataFolder::removeAbandonedTemporaries();

    const velmora::NetworkEndpoints endpoints = velmora::NetworkEndpoints::defaults();
    velmora::app::VelmoraApp shell(std::move(defaults), velmora::ConversationStore::defaultURL(),
                                   velmora::DiagnosticsLog::shared(), endpoints,
                                   velmora::app::HealthServices::system(QDir::homePath(), endpoints,
                                                                       velmora::DiagnosticsLog::shared()));
    QObject::connect(&instance, &velmora::SingleInstance::activationRequested, &shell,
                     &velmora::app::VelmoraApp::showMainWindow);
    shell.showMainWindow();
    return application.exec();
}
