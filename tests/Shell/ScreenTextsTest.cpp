#include "Store/Localization.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Checks that every key looked up with L( in the files of `folder` matching
// `patterns` has a Bulgarian text; returns the number of keys seen.
int expectBulgarianTexts(const QDir& folder, const QStringList& patterns)
{
    const QHash<QString, QString> bulgarian = Localization::tableFor(QStringLiteral("bg"));
    // L( or Ln( followed by one or more adjacent string literals.
    static const QRegularExpression call(QStringLiteral(R"re(\bLn?\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+))re"));
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    int keys = 0;
    for (const QString& name : folder.entryList(patterns, QDir::Files)) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = call.globalMatch(text); match.hasNext();) {
            QString key;
            for (auto part = literal.globalMatch(match.next().captured(1)); part.hasNext();)
                key += part.next().captured(1);
            key.replace(QStringLiteral("\\\""), QStringLiteral("\""));
            key.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            ++keys;
            EXPECT_TRUE(bulgarian.contains(key)) << name.toStdString() << ": " << key.toStdString();
        }
    }
    return keys;
}

QString sourceDir()
{
    // Set by CTest for every test.
    return qEnvironmentVariable("QUENFOLD_SOURCE_DIR");
}

} // namespace

// Every text the home screen, the first-run guide and the settings window
// look up has a Bulgarian translation.
TEST(ScreenTexts, EveryKeyOfTheScreensHasABulgarianText)
{
    const QString source = sourceDir();
    ASSERT_FALSE(source.isEmpty()) << "QUENFOLD_SOURCE_DIR names the source tree";
    const QDir shell(source + QStringLiteral("/Velmora/Shell"));
    const QStringList patterns = {QStringLiteral("Home*.cpp"), QStringLiteral("Onboarding*.cpp"),
                                  QStringLiteral("Settings*.cpp")};
    ASSERT_GE(shell.entryList(patterns, QDir::Files).size(), 6);
    EXPECT_GT(expectBulgarianTexts(shell, patterns), 60);
}

// The same for the activity log, diagnostics, monthly report, widget and Free Up Space.
TEST(ScreenTexts, EveryKeyOfTheLogReportAndWidgetHasABulgarianText)
{
    const QString source = sourceDir();
    ASSERT_FALSE(source.isEmpty()) << "QUENFOLD_SOURCE_DIR names the source tree";
    int keys = 0;
    for (const char* folder : {"Velmora/Activity", "Velmora/Diagnostics", "Velmora/Report", "Velmora/Shell/Widget",
                               "Velmora/Health", "Velmora/FullCheck", "Velmora/Cleaner", "VelmoraCore/Cleaning"})
        keys += expectBulgarianTexts(QDir(source + u'/' + QString::fromLatin1(folder)), {QStringLiteral("*.cpp")});
    keys += expectBulgarianTexts(QDir(source + QStringLiteral("/Velmora/Shell")), {QStringLiteral("WidgetPanel.cpp")});
    EXPECT_GT(keys, 50);
}

// The same for the organizer's screens and the placeholders they share.
TEST(ScreenTexts, EveryKeyOfTheOrganizerScreensHasABulgarianText)
{
    const QString source = sourceDir();
    ASSERT_FALSE(source.isEmpty()) << "QUENFOLD_SOURCE_DIR names the source tree";
    int keys = expectBulgarianTexts(QDir(source + QStringLiteral("/Velmora/Organizer")), {QStringLiteral("*.cpp")});
    keys += expectBulgarianTexts(QDir(source + QStringLiteral("/Velmora/Design")), {QStringLiteral("*.cpp")});
    EXPECT_GT(keys, 80);
}

// The same for the network screen and the texts of its model.
TEST(ScreenTexts, EveryKeyOfTheNetworkScreenHasABulgarianText)
{
    const QString source = sourceDir();
    ASSERT_FALSE(source.isEmpty()) << "QUENFOLD_SOURCE_DIR names the source tree";
    EXPECT_GT(expectBulgarianTexts(QDir(source + QStringLiteral("/Velmora/Network")), {QStringLiteral("*.cpp")}), 40);
}
