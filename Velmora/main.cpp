#include "Platform/UserDefaults.h"
#include "Store/Localization.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenfold"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));

    const auto defaults = velmora::UserDefaults::open();
    velmora::Localization::loadLanguage(velmora::AppLanguages::effectiveCode(*defaults));

    QMainWindow window;
    window.setObjectName(QStringLiteral("main"));
    window.setWindowTitle(QStringLiteral("Quenfold"));
    window.setMinimumSize(860, 560);
    window.resize(1180, 760);
    window.show();
    return app.exec();
}
