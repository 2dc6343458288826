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
#include "Store/DiagnosticsLog.h"
#include "Store/Localization.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstring>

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

    auto defaults = velmora::UserDefaults::open();
    velmora::Localization::loadLanguage(velmora::AppLanguages::effectiveCode(*defaults));

    // One copy per user: a second start brings the running window forward
    // and ends before it opens the journal, the database or the folder watch.
    velmora::SingleInstance instance(velmora::SingleInstance::defaultRuntimeFolder());
    if (!instance.claim()) {
        if (instance.handOver())
            return 0;
        // The running copy may have ended in between.
        if (!instance.claim()) {
            std::fprintf(stderr, "%s\n", qPrintable(velmora::L("Quenfold is already running but does not answer.")));
            return 1;
        }
    }

    const velmora::NetworkEndpoints endpoints = velmora::NetworkEndpoints::defaults();
    velmora::app::VelmoraApp shell(std::move(defaults), velmora::ConversationStore::defaultURL(),
                                   velmora::DiagnosticsLog::shared(), endpoints,
                                   velmora::app::HealthServices::system(QDir::homePath(), endpoints.publicDNS.value(0),
                                                                       velmora::DiagnosticsLog::shared()));
    QObject::connect(&instance, &velmora::SingleInstance::activationRequested, &shell,
                     &velmora::app::VelmoraApp::showMainWindow);
    shell.showMainWindow();
    return application.exec();
}
