/*
 * Checks rule conditions from three sides: whether they match a file, how they read as a summary,
 * and how they travel through JSON. Matching takes the current time as an argument, so a fixed
 * instant keeps the age cases repeatable. The JSON cases compare exact bytes on the way out and
 * whole conditions on the way back, and refused input is checked by error kind and text. Most
 * tests are tables whose rows are traced by name, so a failing row can be told from its
 * neighbours.
 */
#include "Files/RuleCondition.h"
#include "Files/ScannedFile.h"
#include "Store/JsonCoding.h"

#include <QJsonDocument>
#include <QLocale>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A fixed UTC instant: ages computed from it depend neither on the clock nor on the machine's time
// zone.
const QDateTime kNow = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

// Builds a record from little more than a path. The category is classified from that path, and the
// parent is the text before the last slash, so "/d/a.txt" gets "/d".
ScannedFile fileAt(const QString& path, qint64 size = 0, std::optional<QDateTime> created = std::nullopt,
                   std::optional<QDateTime> modified = std::nullopt)
{
    const QString parent = path.left(path.lastIndexOf(u'/'));
    return ScannedFile(path, size, FileCategories::classify(path), created, modified, parent, parent, false);
}

// Compact output has no spaces or line breaks, which lets the tests compare JSON byte for byte.
QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Text that is not a JSON object becomes an empty object here, and fromJson refuses that for
// having no case member.
RuleCondition parse(const QByteArray& text)
{
    return RuleCondition::fromJson(QJsonDocument::fromJson(text).object());
}

} // namespace

TEST(RuleCondition, NameContainsIgnoresCaseAndDiacriticsAndLooksOnlyAtTheName)
{
    struct Case {
        const char* name;
        QString text;
        QString path;
        bool expected;
    };
    // Trimming takes spaces and tabs but leaves line breaks, so "invoice\n" keeps its break and is
    // not found in "invoice.pdf". Text that is empty after trimming matches nothing, although an
    // empty string is contained in every name.
    const Case cases[] = {
        {"upper-case text", "INVOICE", "/d/invoice-2024.pdf", true},
        {"diacritics in the name", "resume", "/d/Résumé.pdf", true},
        {"diacritics in the text", "Résumé", "/d/RESUME-final.doc", true},
        {"padded text is trimmed", " \tinvoice\t ", "/d/my invoice.pdf", true},
        {"only spaces never match", "   ", "/d/a b.pdf", false},
        {"empty text never matches", "", "/d/anything.pdf", false},
        {"folder names are not searched", "invoice", "/d/invoices/scan.pdf", false},
        {"line breaks are not trimmed", "invoice\n", "/d/invoice.pdf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RuleCondition::nameContains(c.text).matches(fileAt(c.path), kNow), c.expected);
    }
}

TEST(RuleCondition, ExtensionIsComparesPreparedEntries)
{
    struct Case {
        const char* name;
        QStringList entries;
        QString path;
        bool expected;
    };
    // Entries are trimmed, stripped of their dot and compared without regard to case, so " .PDF "
    // meets both "pdf" and "PDF". A lone "." becomes an empty entry, which equals the empty
    // extension of "Makefile"; an empty list has no entry to equal.
    const Case cases[] = {
        {"dotted upper-case entry, lower-case file", {" .PDF "}, "/d/report.pdf", true},
        {"dotted upper-case entry, upper-case file", {" .PDF "}, "/d/REPORT.PDF", true},
        {"only the last extension counts", {"tar"}, "/d/archive.tar.gz", false},
        {"last extension", {"gz"}, "/d/archive.tar.gz", true},
        {"one of several", {"png", "jpg"}, "/d/photo.JPG", true},
        {"no dot matches a lone dot", {"."}, "/d/Makefile", true},
        {"no dot does not match a real entry", {"txt"}, "/d/Makefile", false},
        {"empty list", {}, "/d/report.pdf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RuleCondition::extensionIs(c.entries).matches(fileAt(c.path), kNow), c.expected);
    }
}

TEST(RuleCondition, CategoryIsComparesTheScannedCategory)
{
    // The condition reads the category held in the record, which fileAt has classified from the
    // path.
    EXPECT_TRUE(RuleCondition::categoryIs(FileCategory::images).matches(fileAt("/d/a.png"), kNow));
    EXPECT_FALSE(RuleCondition::categoryIs(FileCategory::images).matches(fileAt("/d/a.pdf"), kNow));
}

TEST(RuleCondition, OlderThanDaysPrefersTheModificationDateAndIsStrict)
{
    const qint64 thirtyDays = 30 * 86'400;
    // Thirty days are 2,592,000 seconds. A file of exactly that age is not yet older; one second
    // more makes it match.
    const QDateTime exactly = kNow.addSecs(-thirtyDays);
    struct Case {
        const char* name;
        std::optional<QDateTime> created;
        std::optional<QDateTime> modified;
        bool expected;
    };
    const Case cases[] = {
        {"exactly thirty days", std::nullopt, exactly, false},
        {"one second more", std::nullopt, exactly.addSecs(-1), true},
        {"creation date when no modification date", exactly.addSecs(-1), std::nullopt, true},
        {"modification date wins over an old creation date", kNow.addYears(-3), kNow.addDays(-1), false},
        {"neither date", std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RuleCondition::olderThanDays(30).matches(fileAt("/d/a.txt", 0, c.created, c.modified), kNow),
                  c.expected);
    }
    // A day count at the limit of 64 bits neither overflows nor matches.
    EXPECT_FALSE(RuleCondition::olderThanDays(std::numeric_limits<qint64>::max())
                     .matches(fileAt("/d/a.txt", 0, std::nullopt, kNow.addYears(-100)), kNow));
}

TEST(RuleCondition, LargerThanMBIsStrictInDecimalMegabytes)
{
    struct Case {
        double megabytes;
        qint64 size;
        bool expected;
    };
    // One megabyte is 1,000,000 bytes here, not 1,048,576, and a size equal to the limit does not
    // match: 0.5 MB is passed at 500,001 bytes.
    const Case cases[] = {{1, 1'000'000, false}, {1, 1'000'001, true}, {0.5, 500'001, true}, {0.5, 500'000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(RuleCondition::largerThanMB(c.megabytes).matches(fileAt("/d/a.bin", c.size), kNow), c.expected);
    }
}

TEST(RuleCondition, Summaries)
{
    // A default-constructed QLocale copies the current default. That default is shared by the
    // whole process, so it is put back at the end to keep other tests unaffected.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        RuleCondition condition;
        QString expected;
    };
    // Summaries show the payload as it was given: " PNG" keeps its space behind the added dot. Day
    // counts are written without digit grouping, while sizes follow the locale, so 2500 becomes
    // "2,500".
    const Case cases[] = {
        {RuleCondition::nameContains(" tax "), QStringLiteral("name contains “ tax ”")},
        {RuleCondition::extensionIs({"pdf", " PNG"}), QStringLiteral("extension is .pdf, . PNG")},
        {RuleCondition::extensionIs({}), QStringLiteral("extension is ")},
        {RuleCondition::categoryIs(FileCategory::documents), QStringLiteral("type is PDFs & Documents")},
        {RuleCondition::olderThanDays(1234567), QStringLiteral("older than 1234567 days")},
        {RuleCondition::largerThanMB(1.5), QStringLiteral("larger than 1.5 MB")},
        {RuleCondition::largerThanMB(2500), QStringLiteral("larger than 2,500 MB")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(c.condition.summary(), c.expected);
    }
    QLocale::setDefault(saved);
}

TEST(RuleCondition, JsonIsOneCaseMemberWithThePayloadUnderUnderscoreZero)
{
    struct Case {
        RuleCondition condition;
        QByteArray json;
    };
    // Entries are stored unprepared, so " .PDF" comes back with its space and dot. A category is
    // written by its stored name "cad_3d", not by the enumerator's name.
    const Case cases[] = {
        {RuleCondition::nameContains("tax"), R"({"nameContains":{"_0":"tax"}})"},
        {RuleCondition::extensionIs({" .PDF", "png"}), R"({"extensionIs":{"_0":[" .PDF","png"]}})"},
        {RuleCondition::categoryIs(FileCategory::cad3D), R"({"categoryIs":{"_0":"cad_3d"}})"},
        {RuleCondition::olderThanDays(30), R"({"olderThanDays":{"_0":30}})"},
        {RuleCondition::largerThanMB(0.5), R"({"largerThanMB":{"_0":0.5}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        EXPECT_EQ(compact(c.condition.toJson()), c.json);
        EXPECT_EQ(parse(c.json), c.condition);
    }
    // Unknown members beside the one case member are ignored.
    EXPECT_EQ(parse(R"({"note":1,"olderThanDays":{"_0":7,"_1":2}})"), RuleCondition::olderThanDays(7));
    // A whole number is accepted where a fractional one is expected, so 3 reads as 3.0.
    EXPECT_EQ(parse(R"({"largerThanMB":{"_0":3}})"), RuleCondition::largerThanMB(3));
}

TEST(RuleCondition, UnreadableConditionsAreRefused)
{
    struct Case {
        const char* name;
        QByteArray json;
        DecodingError::Kind kind;
        QString description;
    };
    const QString wrongCount = QStringLiteral("Invalid number of keys found, expected one.");
    // Exactly one known case member must be present. An unknown one such as "nameIs" does not
    // count, so it fails with the same message as an empty object or as two known members.
    const Case cases[] = {
        {"two case members", R"({"nameContains":{"_0":"a"},"olderThanDays":{"_0":3}})",
         DecodingError::Kind::typeMismatch, wrongCount},
        {"no case member", R"({"nameIs":{"_0":"a"}})", DecodingError::Kind::typeMismatch, wrongCount},
        {"empty object", R"({})", DecodingError::Kind::typeMismatch, wrongCount},
        {"missing payload", R"({"nameContains":{}})", DecodingError::Kind::keyNotFound,
         QStringLiteral("No value associated with key \"_0\".")},
        {"payload of the wrong type", R"({"nameContains":{"_0":5}})", DecodingError::Kind::typeMismatch,
         QStringLiteral("Expected to decode String but found a number instead.")},
        {"category by case name", R"({"categoryIs":{"_0":"cad3D"}})", DecodingError::Kind::dataCorrupted,
         QStringLiteral("Cannot initialize FileCategory from invalid String value cad3D")},
        {"fractional days", R"({"olderThanDays":{"_0":1.5}})", DecodingError::Kind::dataCorrupted,
         QStringLiteral("Parsed JSON number <1.5> does not fit in Int64.")},
        {"a list with a number", R"({"extensionIs":{"_0":["pdf",1]}})", DecodingError::Kind::typeMismatch,
         QStringLiteral("Expected to decode String but found a number instead.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The result is dropped because only the exception matters. A row that reads without
            // error is recorded as a failure, and the loop goes on to the next row.
            parse(c.json);
            ADD_FAILURE() << "read without error";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.debugDescription(), c.description);
        }
    }
}

TEST(RuleCondition, SizeThatJsonCannotHoldIsNotWritten)
{
    // JSON has no form for NaN or infinity. The condition can still be built with such a size; the
    // refusal comes when it is written.
    EXPECT_THROW(RuleCondition::largerThanMB(std::numeric_limits<double>::quiet_NaN()).toJson(), EncodingError);
    EXPECT_THROW(RuleCondition::largerThanMB(std::numeric_limits<double>::infinity()).toJson(), EncodingError);
}

TEST(RuleCondition, EqualityAndHashFollowCaseAndPayload)
{
    // Equality compares the payload as given, not what it would match: "a" and "A" differ although
    // name matching ignores case, and the order of extensions counts.
    EXPECT_EQ(RuleCondition::nameContains("a"), RuleCondition::nameContains("a"));
    EXPECT_NE(RuleCondition::nameContains("a"), RuleCondition::nameContains("A"));
    EXPECT_NE(RuleCondition::extensionIs({"a", "b"}), RuleCondition::extensionIs({"b", "a"}));
    // Both payloads are zero, so only the kind of condition tells these apart.
    EXPECT_NE(RuleCondition::olderThanDays(0), RuleCondition::largerThanMB(0));
    EXPECT_EQ(qHash(RuleCondition::extensionIs({"a", "b"})), qHash(RuleCondition::extensionIs({"a", "b"})));
    const QSet<RuleCondition> set = {RuleCondition::olderThanDays(1), RuleCondition::olderThanDays(1),
                                     RuleCondition::categoryIs(FileCategory::code)};
    EXPECT_EQ(set.size(), 2);
}
