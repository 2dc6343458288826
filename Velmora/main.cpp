#include "AppModel/BuildInfo.h"
#include "Design/PaintThreads.h"
#include "Network/NetworkEndpoints.h"
#include "Platform/UserDefaults.h"
#include "Shell/AppIcon.h"
#include "Shell/VelmoraApp.h"
#include "Store/ConversationStore.h"
#include "Store/DiagnosticsLog.h"
#include "Store/Localization.h"

#include <QApplication>
#include <QDir>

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

    const velmora::NetworkEndpoints endpoints = velmora::NetworkEndpoints::defaults();
    velmora::app::VelmoraApp shell(std::move(defaults), velmora::ConversationStore::defaultURL(),
                                   velmora::DiagnosticsLog::shared(), endpoints,
                                   velmora::app::HealthServices::system(QDir::homePath(), endpoints.publicDNS.value(0),
                                                                       velmora::DiagnosticsLog::shared()));
    shell.showMainWindow();
    return application.exec();
}
