#include "Store/Localization.h"

#include <QApplication>

#include <gtest/gtest.h>

// One main for every test executable: a QApplication on the offscreen
// platform, English texts.
int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velmora::Localization::loadLanguage(QStringLiteral("en"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
