#include "Platform/UserDefaults.h"
#include "Store/CountedText.h"
#include "Store/InterfaceLocale.h"
#include "Store/Localization.h"
#include "Support/ForeignWords.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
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

// A counted text takes the form its count has in the loaded language, in
// English as in Bulgarian; the count need not be the first argument. L() on
// such a key shows the "other" form, and a key given as one text, or none,
// serves every count.
TEST(Localization, CountedTextsTakeTheFormOfTheirCount)
{
    const char* kept = "%@ software project folder(s) were kept intact and not reorganized.";
    struct Case {
        const char* language;
        QString key;
        qint64 count;
        QStringList args;
        QString expected;
    };
    const Case cases[] = {
        {"en", kept, 1, {"1"}, "1 software project folder was kept intact and not reorganized."},
        {"en", kept, 2, {"2"}, "2 software project folders were kept intact and not reorganized."},
        {"en", kept, 0, {"0"}, "0 software project folders were kept intact and not reorganized."},
        {"en", "Moved %@ of %@ file(s).", 1, {"0", "1"}, "Moved 0 of 1 file."},
        {"bg", kept, 1, {"1"}, "1 папка със софтуерен проект е запазена непокътната и не е преподредена."},
        {"bg", kept, 21, {"21"}, "21 папки със софтуерни проекти са запазени непокътнати и не са преподредени."},
        {"bg", "Moved %@ of %@ file(s).", 1, {"1", "1"}, "Преместени 1 от 1 файл."},
        {"bg", "Moved %@ of %@ file(s).", 3, {"1", "3"}, "Преместени 1 от 3 файла."},
        {"bg", "(none)", 1, {}, "(няма)"},
        {"bg", "Not in any table %@", 1, {"1"}, "Not in any table 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((QString::fromLatin1(c.language) + u' ' + c.key + u' ' + QString::number(c.count)).toStdString());
        Localization::loadLanguage(QString::fromLatin1(c.language));
        const QString actual = c.args.isEmpty() ? Ln(c.key, c.count)
            : c.args.size() == 1               ? Ln(c.key, c.count, {c.args[0]})
                                               : Ln(c.key, c.count, {c.args[0], c.args[1]});
        EXPECT_EQ(actual, c.expected);
    }
    Localization::loadLanguage(QStringLiteral("en"));
    EXPECT_EQ(L(kept, {5}), QStringLiteral("5 software project folders were kept intact and not reorganized."));
}

// Dates and month names follow the interface's language, keeping the
// default locale when it speaks that language already.
TEST(Localization, InterfaceLocaleFollowsTheLoadedLanguage)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(interfaceLocale(), QLocale(QLocale::English, QLocale::UnitedKingdom));
    {
        BulgarianTexts bulgarian;
        EXPECT_EQ(interfaceLocale().language(), QLocale::Bulgarian);
        EXPECT_EQ(interfaceLocale().monthName(12), QStringLiteral("декември"));
    }
    QLocale::setDefault(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    EXPECT_EQ(interfaceLocale().language(), QLocale::English);
    EXPECT_EQ(interfaceLocale().monthName(12), QStringLiteral("December"));
    QLocale::setDefault(saved);
}

// The English table words keys that name another platform for this one, in
// English and under every other language whose own table lacks the key.
TEST(Localization, EnglishTableGivesTheLinuxWording)
{
    EXPECT_EQ(L("Permission denied by macOS: %@", {"/x"}), QStringLiteral("Permission denied by the system: /x"));
    EXPECT_EQ(L("Your Mac — tidy, light and healthy."), QStringLiteral("Your computer — tidy, light and healthy."));
    EXPECT_EQ(L("Not in any table"), QStringLiteral("Not in any table"));
    Localization::loadLanguage(QStringLiteral("xx"));
    EXPECT_EQ(L("Show in Finder"), QStringLiteral("Show in File Manager"));
    Localization::loadLanguage(QStringLiteral("en"));
    EXPECT_EQ(L("Unfinished Safari download"), QStringLiteral("Unfinished browser download"));
}

// A key placed in a context reads the context's own text where a table has
// one (the clean-up groups' "Clear" only unticks), else the key's own.
TEST(Localization, AKeyInItsContext)
{
    EXPECT_EQ(Lc("selection", "Clear"), QStringLiteral("Clear"));
    Localization::loadLanguage(QStringLiteral("bg"));
    EXPECT_EQ(Lc("selection", "Clear"), QStringLiteral("Размаркирай"));
    EXPECT_EQ(L("Clear"), QStringLiteral("Изчистване"));
    EXPECT_EQ(Lc("nowhere", "Select group"), L("Select group"));
    Localization::loadLanguage(QStringLiteral("en"));
}

namespace {

// Words that name another platform's parts. A text that contains one needs
// an entry in the English wording table (and a Bulgarian text that follows it).
const QRegularExpression& foreignWords()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"re(\bMac\b|\bmacOS\b|\bFinder\b|\bKeychain\b|\bLibrary\b|(?i:\bmenu bar\b)|\bApp Store\b|\bQuick Look\b|)re"
        R"re(\bSystem Settings\b|\bPrivacy Settings\b|\bFull Disk Access\b|\bActivity Monitor\b|)re"
        R"re(\bApple\b|\bHomebrew\b|\bAirPods\b|\bMagic accessories\b|\bLogin Items\b)re"));
    return pattern;
}

struct SourceText {
    QString text;
    bool isKey = false; // written as L("…")
};

// Decodes the escapes used in the sources (\n, \t, \", \\, \', \uXXXX).
QString unescape(QStringView body)
{
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != u'\\' || i + 1 == body.size()) {
            out.append(body[i]);
            continue;
        }
        const QChar e = body[++i];
        if (e == u'n')
            out.append(u'\n');
        else if (e == u't')
            out.append(u'\t');
        else if (e == u'u' && i + 4 < body.size()) {
            out.append(QChar(body.mid(i + 1, 4).toUShort(nullptr, 16)));
            i += 4;
        } else
            out.append(e);
    }
    return out;
}

// Every string literal of one C++ file, adjacent literals joined, comments
// and character literals skipped.
QList<SourceText> literalsOf(const QString& code)
{
    struct Piece {
        qsizetype begin, end;
        QString text;
    };
    QList<Piece> pieces;
    const QStringView view(code);
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = code[i];
        if (view.mid(i, 2) == u"//") {
            const qsizetype eol = code.indexOf(u'\n', i);
            i = eol < 0 ? n : eol;
        } else if (view.mid(i, 2) == u"/*") {
            const qsizetype close = code.indexOf(u"*/", i + 2);
            i = close < 0 ? n : close + 2;
        } else if (c == u'\'') {
            // A digit separator (1'000, 0xFF'FF) stands between two digits;
            // a character literal closes two places on ('a', u'a').
            const auto isHex = [](QChar d) { return d.isDigit() || QStringView(u"abcdefABCDEF").contains(d); };
            if (i > 0 && i + 2 < n && isHex(code[i - 1]) && isHex(code[i + 1]) && code[i + 2] != u'\'') {
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && code[j] != u'\'')
                j += code[j] == u'\\' ? 2 : 1;
            i = j + 1;
        } else if (c == u'"' && i > 0 && code[i - 1] == u'R') {
            const qsizetype open = code.indexOf(u'(', i);
            const QString close = u')' + code.mid(i + 1, open - i - 1) + u'"';
            const qsizetype end = code.indexOf(close, open);
            pieces.append({i - 1, end + close.size(), code.mid(open + 1, end - open - 1)});
            i = end + close.size();
        } else if (c == u'"') {
            qsizetype j = i + 1;
            while (j < n && code[j] != u'"')
                j += code[j] == u'\\' ? 2 : 1;
            pieces.append({i, j + 1, unescape(view.mid(i + 1, j - i - 1))});
            i = j + 1;
        } else {
            ++i;
        }
    }
    QList<SourceText> texts;
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const qsizetype begin = pieces[k].begin;
        QString text = pieces[k].text;
        while (k + 1 < pieces.size()
               && view.mid(pieces[k].end, pieces[k + 1].begin - pieces[k].end).trimmed().isEmpty())
            text += pieces[++k].text;
        // A key is written as L("…") or Ln("…", n): "L(" or "Ln(" just
        // before the literal, apart from spaces, and no longer name ending so.
        qsizetype b = begin - 1;
        while (b >= 0 && code[b].isSpace())
            --b;
        qsizetype name = b - 1; // the L
        if (name >= 1 && code[name] == u'n' && code[name - 1] == u'L')
            --name;
        const bool isKey = b >= 1 && code[b] == u'(' && name >= 0 && code[name] == u'L'
            && (name < 1 || !(code[name - 1].isLetterOrNumber() || code[name - 1] == u'_'));
        texts.append({text, isKey});
    }
    return texts;
}

// The language codes of the compiled-in tables.
QSet<QString> translationCodes()
{
    QSet<QString> codes;
    for (const QString& name : QDir(QStringLiteral(":/translations")).entryList({QStringLiteral("*.json")}))
        codes.insert(name.section(u'.', 0, 0));
    return codes;
}

// The texts the code and the tables use as keys, and every string literal of
// the code.
struct ShownKeys {
    QSet<QString> keys;
    QSet<QString> literals;
};

ShownKeys shownKeys()
{
    ShownKeys found;
    const QString source = qEnvironmentVariable("QUENFOLD_SOURCE_DIR");
    EXPECT_FALSE(source.isEmpty()) << "QUENFOLD_SOURCE_DIR names the source tree";
    for (const QString& area : {QStringLiteral("/Velmora"), QStringLiteral("/VelmoraCore")}) {
        QDirIterator files(source + area, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            for (const SourceText& literal : literalsOf(QString::fromUtf8(file.readAll()))) {
                found.literals.insert(literal.text);
                // Texts kept in tables of the code and handed to L() later
                // are sentences; paths and identifiers are not shown.
                const bool sentence = literal.text.contains(u' ') && literal.text.front().isLetter();
                if (literal.isKey || (sentence && foreignWords().match(literal.text).hasMatch()))
                    found.keys.insert(literal.text);
            }
        }
    }
    for (const QString& code : translationCodes()) {
        const QHash<QString, QString> table = Localization::tableFor(code);
        for (auto it = table.begin(); it != table.end(); ++it)
            found.keys.insert(it.key());
    }
    return found;
}

} // namespace

// Every text the code and the tables use as a key, shown in every interface
// language, names no part of another platform: keys that do are worded for
// this system by the English table, which every language starts from.
TEST(Localization, NoShownTextNamesAnotherPlatform)
{
    const ShownKeys found = shownKeys();
    ASSERT_GT(found.keys.size(), 600);
    const QSet<QString> codes = translationCodes();
    ASSERT_TRUE(codes.contains(QStringLiteral("en")));
    ASSERT_TRUE(codes.contains(QStringLiteral("bg")));
    // A wording entry whose key neither the code nor another table uses
    // would hide nothing.
    QSet<QString> otherKeys = found.literals;
    for (const QString& code : codes) {
        if (code == QStringLiteral("en"))
            continue;
        const QHash<QString, QString> table = Localization::tableFor(code);
        otherKeys.unite(QSet<QString>(table.keyBegin(), table.keyEnd()));
    }
    for (const QString& key : Localization::tableFor(QStringLiteral("en")).keys())
        EXPECT_TRUE(otherKeys.contains(key)) << "unused wording key: " << key.toStdString();

    for (const QString& code : codes) {
        SCOPED_TRACE(code.toStdString());
        Localization::loadLanguage(code);
        for (const QString& key : found.keys) {
            for (const QString& shown : {L(key), Ln(key, 1)})
                EXPECT_FALSE(foreignWords().match(shown).hasMatch()) << key.toStdString() << " -> " << shown.toStdString();
        }
    }
    Localization::loadLanguage(QStringLiteral("en"));
}

// In Bulgarian every key shows Bulgarian words: Latin letters only in names,
// units, paths and file names.
TEST(Localization, BulgarianShowsNoEnglishWord)
{
    const ShownKeys found = shownKeys();
    Localization::loadLanguage(QStringLiteral("bg"));
    for (const QString& key : found.keys) {
        for (const QString& shown : {L(key), Ln(key, 1)}) {
            const QStringList words = test::englishWordsIn(shown);
            EXPECT_TRUE(words.isEmpty()) << key.toStdString() << " -> " << shown.toStdString() << " ["
                                         << words.join(u' ').toStdString() << "]";
        }
    }
    Localization::loadLanguage(QStringLiteral("en"));
}

// The word check above tells names, units and paths from words.
TEST(Localization, EnglishWordCheckKnowsNamesUnitsAndPaths)
{
    struct Case {
        const char* text;
        QStringList words;
    };
    const Case cases[] = {
        {"Кеш в ~/.cache и Thumbs.db, {year}", {}},
        {"Firefox и Gmail: 5 GHz, 40 °C, 4K, %@ MB/s", {}},
        {"1 byte", {"byte"}},
        {"Грешка: No such file", {"No", "such", "file"}},
        {"Отвори Finder", {"Finder"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(test::englishWordsIn(QString::fromUtf8(c.text)), c.words);
    }
}

// The walk above finds keys in the sources as the compiler sees them.
TEST(Localization, SourceWalkFindsKeysAsWritten)
{
    const QString code = QStringLiteral(
        "// L(\"in a comment\")\n"
        "auto a = L(\"Show in \" \"Finder\", {x});\n"
        "char c = '\"'; int n = 1'000; auto u = u'\"';\n"
        "auto b = QStringLiteral(\"Part of macOS\");\n"
        "/* \"hidden\" */ auto d = L(R\"(raw \"text\")\");\n"
        "auto e = fooL(\"not a key\"); auto f = L(\"a\\u203Ab\\n\");\n"
        "auto g = Ln(\"%@ file(s)\", n, {n}); auto h = fooLn(\"not one either\");\n");
    QList<std::pair<QString, bool>> found;
    for (const SourceText& literal : literalsOf(code))
        found.append({literal.text, literal.isKey});
    const QList<std::pair<QString, bool>> expected = {
        {QStringLiteral("Show in Finder"), true},  {QStringLiteral("Part of macOS"), false},
        {QStringLiteral("raw \"text\""), true},    {QStringLiteral("not a key"), false},
        {QString::fromUtf8("a\u203Ab\n"), true}, {QStringLiteral("%@ file(s)"), true},
        {QStringLiteral("not one either"), false},
    };
    EXPECT_EQ(found, expected);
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
        {"the current key", R"({"InterfaceLanguages": ["bg"]})", AppLanguage::bulgarian},
        {"the current key before the old one", R"({"InterfaceLanguages": ["en"], "AppleLanguages": ["bg"]})",
         AppLanguage::english},
        {"the current key saying system", R"({"InterfaceLanguages": [], "AppleLanguages": ["bg"]})",
         AppLanguage::system},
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
    const QString path = folder.write(QStringLiteral("Quenfold.json"), R"({"AppleLanguages": ["en"]})");
    {
        const auto defaults = UserDefaults::open(path);
        EXPECT_EQ(AppLanguages::current(*defaults), AppLanguage::english);
        AppLanguages::apply(AppLanguage::english, *defaults);
        EXPECT_EQ(AppLanguages::current(*defaults), AppLanguage::english);
        AppLanguages::apply(AppLanguage::bulgarian, *defaults);
    }
    {
        const auto reopened = UserDefaults::open(path);
        EXPECT_EQ(AppLanguages::current(*reopened), AppLanguage::bulgarian);
        EXPECT_EQ(reopened->value(QStringLiteral("InterfaceLanguages")).toStringList(), QStringList{"bg"});
        EXPECT_FALSE(reopened->contains(QStringLiteral("AppleLanguages")));
        AppLanguages::apply(AppLanguage::system, *reopened);
        EXPECT_EQ(AppLanguages::current(*reopened), AppLanguage::system);
    }
    const auto last = UserDefaults::open(path);
    EXPECT_FALSE(last->contains(QStringLiteral("InterfaceLanguages")));
    EXPECT_FALSE(last->contains(QStringLiteral("AppleLanguages")));
    EXPECT_EQ(AppLanguages::current(*last), AppLanguage::system);
}

// Every form a table gives holds the key's placeholders, so no count drops
// or repeats an argument; and every key given as forms has both.
TEST(Localization, PluralFormsKeepTheKeysPlaceholders)
{
    for (const QString& code : translationCodes()) {
        SCOPED_TRACE(code.toStdString());
        const QSet<QString> keys = Localization::pluralKeysOf(code);
        if (code == QStringLiteral("en") || code == QStringLiteral("bg")) {
            EXPECT_GT(keys.size(), 30);
        }
        const QHash<QString, QString> one = Localization::tableFor(code, PluralForm::one);
        const QHash<QString, QString> other = Localization::tableFor(code, PluralForm::other);
        for (const QString& key : keys) {
            EXPECT_EQ(one.value(key).count(QStringLiteral("%@")), key.count(QStringLiteral("%@"))) << key.toStdString();
            EXPECT_EQ(other.value(key).count(QStringLiteral("%@")), key.count(QStringLiteral("%@"))) << key.toStdString();
            EXPECT_NE(one.value(key), other.value(key)) << key.toStdString();
        }
    }
}
