#include "Organizer/PdfRenderHelper.h"
#include "Organizer/PdfRenderProtocol.h"
#include "Store/Localization.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>

// One main for every test executable: a QApplication on the offscreen
// platform, English texts.
int main(int argc, char* argv[])
{
    // A preview started by a test draws its PDF with the test program itself
    // (the application does the same), instead of running every test again.
    if (argc >= 2 && std::strcmp(argv[1], velmora::app::PdfRenderProtocol::renderArgument) == 0)
        return velmora::app::PdfRenderHelper::run(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velmora::Localization::loadLanguage(QStringLiteral("en"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
