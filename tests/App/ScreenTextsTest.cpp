/*
 * Reads the sources of the screens, collects the literal keys passed to L() and looks each one up
 * in the Bulgarian table. Because it works on source text, keys built at run time are not covered.
 */
#include "Store/Localization.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmora;

// Every text the home screen, the first-run guide and the settings window
// look up has a Bulgarian translation.
TEST(ScreenTexts, EveryKeyOfTheScreensHasABulgarianText)
{
    // Set by CTest for every test.
    const QString source = qEnvironmentVariable("QUENFOLD_SOURCE_DIR");
    // An empty value would make the path below start at the root of the file system.
    ASSERT_FALSE(source.isEmpty()) << "QUENFOLD_SOURCE_DIR names the source tree";
    const QDir shell(source + QStringLiteral("/Velmora/Shell"));
    const QStringList files = shell.entryList({QStringLiteral("Home*.cpp"), QStringLiteral("Onboarding*.cpp"),
                                               QStringLiteral("Settings*.cpp")},
                                              QDir::Files);
    // Without a minimum, a moved folder or renamed files would let the test pass with nothing
    // read.
    ASSERT_GE(files.size(), 6);
    const QHash<QString, QString> bulgarian = Localization::tableFor(QStringLiteral("bg"));
    // L( followed by one or more adjacent string literals.
    static const QRegularExpression call(QStringLiteral(R"re(\bL\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+))re"));
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    int keys = 0;
    for (const QString& name : files) {
        QFile file(shell.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = call.globalMatch(text); match.hasNext();) {
            QString key;
            // Joins adjacent literals as the compiler does, so "Add " "folder" is looked up as one
            // key, "Add folder".
            for (auto part = literal.globalMatch(match.next().captured(1)); part.hasNext();)
                key += part.next().captured(1);
            // The source writes a quote with a backslash, the table holds it without.
            key.replace(QStringLiteral("\\\""), QStringLiteral("\""));
            ++keys;
            EXPECT_TRUE(bulgarian.contains(key)) << name.toStdString() << ": " << key.toStdString();
        }
    }
    // Guards the pattern itself: if it stopped matching, no key would be missing.
    EXPECT_GT(keys, 60);
}
