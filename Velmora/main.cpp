#include "AppModel/BuildInfo.h"
#include "Design/PaintThreads.h"
#include "Network/NetworkEndpoints.h"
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

int main(int argc, char* argv[])
{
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
                                   velmora::app::HealthServices::system(QDir::homePath(), endpoints,
                                                                       velmora::DiagnosticsLog::shared()));
    QObject::connect(&instance, &velmora::SingleInstance::activationRequested, &shell,
                     &velmora::app::VelmoraApp::showMainWindow);
    shell.showMainWindow();
    return application.exec();
}
