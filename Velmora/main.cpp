#include "Network/NetworkEndpoints.h"
#include "Platform/UserDefaults.h"
#include "Shell/AppIcon.h"
#include "Shell/VelmoraApp.h"
#include "Store/ConversationStore.h"
#include "Store/DiagnosticsLog.h"
#include "Store/Localization.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenfold"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setWindowIcon(velmora::app::appIcon());

    auto defaults = velmora::UserDefaults::open();
    velmora::Localization::loadLanguage(velmora::AppLanguages::effectiveCode(*defaults));

    velmora::app::VelmoraApp shell(std::move(defaults), velmora::ConversationStore::defaultURL(),
                                   velmora::DiagnosticsLog::shared(), velmora::NetworkEndpoints::defaults());
    shell.showMainWindow();
    return application.exec();
}
