#include "Platform/UserDefaults.h"
#include "Store/Localization.h"
#include "Support/TestEnv.h"

#include <QFile>
#include <QLocale>
#include <QSettings>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Loads the Bulgarian table for one test and goes back to English after it.
struct BulgarianTexts {
    BulgarianTexts() { Localization::loadLanguage(QStringLiteral("bg")); }
    ~BulgarianTexts() { Localization::loadLanguage(QStringLiteral("en")); }
};

} // namespace

TEST(Localization, FillsPlaceholdersInOnePass)
{
    struct Case {
        const char* name;
        QString key;
        QStringList args;
        QString expected;
    };
    const Case cases[] = {
        {"missing key comes back as itself", "Nothing here", {}, "Nothing here"},
        {"missing key is still formatted", "Nothing here but %@", {"x"}, "Nothing here but x"},
        {"single percent without arguments stays", "Free space below 10%", {}, "Free space below 10%"},
        {"double percent without arguments stays", "100%% sure", {}, "100%% sure"},
        {"double percent with an argument", "%@%%", {"42"}, "42%"},
        {"substituted text is not rescanned", "%@ and %@", {"%@", "b"}, "%@ and b"},
        {"substituted percent signs stay", "%@ %@", {"%%", "%@%%"}, "%% %@%%"},
        {"extra placeholders stay", "%@ %@", {"a"}, "a %@"},
        {"a lone percent with arguments stays", "%@ at 5% load", {"CPU"}, "CPU at 5% load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString actual;
        if (c.args.isEmpty())
            actual = L(c.key);
        else if (c.args.size() == 1)
            actual = L(c.key, {c.args[0]});
        else
            actual = L(c.key, {c.args[0], c.args[1]});
        EXPECT_EQ(actual, c.expected);
    }
}

TEST(Localization, IntegersArePlainDigitsWhateverTheLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(L("%@ files", {1234567}), QStringLiteral("1234567 files"));
    EXPECT_EQ(L("%@ of %@", {qint64(-9876543210LL), 0u}), QStringLiteral("-9876543210 of 0"));
    QLocale::setDefault(saved);
}

TEST(Localization, UsesTheBulgarianTableWhenLoaded)
{
    BulgarianTexts bulgarian;
    EXPECT_EQ(Localization::loadedLanguage(), QStringLiteral("bg"));
    EXPECT_EQ(L("Invalid arguments: %@", {"x"}), QStringLiteral("Невалидни аргументи: x"));
    EXPECT_EQ(L("(none)"), QStringLiteral("(няма)"));
    EXPECT_EQ(displayName(AppLanguage::system), QStringLiteral("По подразбиране от системата"));
    // Names of languages are shown as they are, in any interface language.
    EXPECT_EQ(displayName(AppLanguage::english), QStringLiteral("English"));
    EXPECT_EQ(displayName(AppLanguage::bulgarian), QStringLiteral("Български"));
    EXPECT_EQ(L("Not in any table %@", {7}), QStringLiteral("Not in any table 7"));
}

TEST(AppLanguage, RawValuesAreExact)
{
    EXPECT_EQ(allCases<AppLanguage>(),
              (QList<AppLanguage>{AppLanguage::system, AppLanguage::english, AppLanguage::bulgarian}));
    EXPECT_EQ(fromRaw<AppLanguage>(QStringLiteral("system")), AppLanguage::system);
    EXPECT_EQ(fromRaw<AppLanguage>(QStringLiteral("en")), AppLanguage::english);
    EXPECT_EQ(fromRaw<AppLanguage>(QStringLiteral("bg")), AppLanguage::bulgarian);
    EXPECT_EQ(fromRaw<AppLanguage>(QStringLiteral("EN")), std::nullopt);
    EXPECT_EQ(fromRaw<AppLanguage>(QStringLiteral("bg-BG")), std::nullopt);
    EXPECT_EQ(displayName(AppLanguage::system), QStringLiteral("System default"));
}

TEST(AppLanguage, CurrentReadsOnlyTheApplicationsOwnList)
{
    test::TestFolder folder;
    struct Case {
        const char* name;
        QByteArray json;
        AppLanguage expected;
    };
    const Case cases[] = {
        {"Bulgarian with a region", R"({"AppleLanguages": ["bg-BG"]})", AppLanguage::bulgarian},
        {"British English first", R"({"AppleLanguages": ["en-GB", "bg"]})", AppLanguage::english},
        {"German first", R"({"AppleLanguages": ["de", "bg"]})", AppLanguage::system},
        {"empty list", R"({"AppleLanguages": []})", AppLanguage::system},
        {"a number in the list", R"({"AppleLanguages": [1]})", AppLanguage::system},
        {"texts and a number", R"({"AppleLanguages": ["bg", 2]})", AppLanguage::system},
        {"a text, not a list", R"({"AppleLanguages": "bg"})", AppLanguage::system},
        {"capitals do not count", R"({"AppleLanguages": ["BG"]})", AppLanguage::system},
        {"no value", R"({"Other": ["bg"]})", AppLanguage::system},
        {"empty file", "", AppLanguage::system},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.write(QStringLiteral("defaults-%1.json").arg(index++), c.json);
        const auto defaults = UserDefaults::open(path);
        EXPECT_EQ(AppLanguages::current(*defaults), c.expected);
    }
}

TEST(AppLanguage, ApplyStoresTheChoiceInTheFile)
{
    test::TestFolder folder;
    const QString path = folder.file(QStringLiteral("Quenfold.json"));
    {
        const auto defaults = UserDefaults::open(path);
        AppLanguages::apply(AppLanguage::english, *defaults);
        EXPECT_EQ(AppLanguages::current(*defaults), AppLanguage::english);
        AppLanguages::apply(AppLanguage::bulgarian, *defaults);
    }
    {
        const auto reopened = UserDefaults::open(path);
        EXPECT_EQ(AppLanguages::current(*reopened), AppLanguage::bulgarian);
        EXPECT_EQ(reopened->value(QStringLiteral("AppleLanguages")).toStringList(), QStringList{"bg"});
        AppLanguages::apply(AppLanguage::system, *reopened);
        EXPECT_EQ(AppLanguages::current(*reopened), AppLanguage::system);
    }
    const auto last = UserDefaults::open(path);
    EXPECT_FALSE(last->contains(QStringLiteral("AppleLanguages")));
    EXPECT_EQ(AppLanguages::current(*last), AppLanguage::system);
}
