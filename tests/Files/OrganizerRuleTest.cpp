/*
 * Checks how a rule picks files by its conditions and turns its destination template into a
 * folder, along with its summary, the built-in examples and the JSON form. Hand-made ScannedFile
 * values are fed to matches and destinationFolder, neither of which needs those files on disk. A
 * template goes through three related calls: destinationProblem gives the reason it is unusable,
 * destinationFolder then yields no value, and authorizedDestinationFolder throws. The last one
 * also puts a usable folder through the DirectoryAuthorizer, which may still refuse it.
 */
#include "Files/OrganizerRule.h"
#include "Files/ScannedFile.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/JsonCoding.h"
#include "Store/ToolError.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The fixed reference time that ages are measured against, so that results do not change with the
// clock.
const QDateTime kNow = QDateTime(QDate(2024, 6, 1), QTime(12, 0));

// Splits the path at its last slash, so "/d/invoice.pdf" gets "/d" as both scan root and folder;
// the path must therefore contain a slash. The file is never created.
ScannedFile fileAt(const QString& path, std::optional<QDateTime> created = std::nullopt,
                   std::optional<QDateTime> modified = std::nullopt)
{
    const QString parent = path.left(path.lastIndexOf(u'/'));
    return ScannedFile(path, 10, FileCategories::classify(path), created, modified, parent, parent, false);
}

// Tests that are only about destinations leave the conditions at the default, because expanding a
// template does not depend on whether the rule matches.
OrganizerRule ruleTo(const QString& destination, QList<RuleCondition> conditions = {RuleCondition::nameContains("a")})
{
    return OrganizerRule{QUuid::createUuid(), QStringLiteral("r"), true, std::move(conditions), destination};
}

const QString kDestinationEmpty = QStringLiteral("Destination folder is empty.");
const QString kDestinationParent = QStringLiteral("Destination may not contain “..”.");

} // namespace

TEST(OrganizerRule, MatchesOnlyWhenEnabledWithConditionsThatAllHold)
{
    const ScannedFile file = fileAt("/d/invoice.pdf");
    struct Case {
        const char* name;
        bool enabled;
        QList<RuleCondition> conditions;
        bool expected;
    };
    // Conditions are joined by "and". An empty list matches nothing rather than everything, so an
    // unfinished rule cannot take hold of all files.
    const Case cases[] = {
        {"all hold", true, {RuleCondition::nameContains("inv"), RuleCondition::extensionIs({"pdf"})}, true},
        {"one fails", true, {RuleCondition::nameContains("inv"), RuleCondition::extensionIs({"png"})}, false},
        {"disabled", false, {RuleCondition::nameContains("inv")}, false},
        {"no conditions", true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrganizerRule rule = ruleTo("X", c.conditions);
        rule.isEnabled = c.enabled;
        EXPECT_EQ(rule.matches(file, kNow), c.expected);
    }
}

TEST(OrganizerRule, DestinationTemplatesExpand)
{
    test::TestFolder folder;
    const QDateTime march2024(QDate(2024, 3, 15), QTime(10, 0));
    // The two dates fall in different years, so an expansion to 2024 shows that the creation date
    // was used.
    const ScannedFile pdf = fileAt("/Users/a/Downloads/scan.pdf", march2024, QDateTime(QDate(2025, 1, 2), QTime(9, 0)));
    struct Case {
        QString destination;
        QString expected;
    };
    // A relative template starts at the file's own folder, "~" at the home folder and "/" at the
    // root. Outer blanks, repeated or trailing slashes and "." parts disappear, except that "/"
    // alone stays. The month has two digits, so March gives "03". Placeholders are case-sensitive
    // and unknown ones remain as text, while a repeated one is replaced each time: "{year}{year}"
    // becomes "20242024".
    const Case cases[] = {
        {"Invoices/{year}", "/Users/a/Downloads/Invoices/2024"},
        {"Screenshots/{year}-{month}", "/Users/a/Downloads/Screenshots/2024-03"},
        {"~/Sorted/{type}/", folder.home() + "/Sorted/PDFs & Documents"},
        {"~", folder.home()},
        {"/", "/"},
        {"/Archive/{year}//", "/Archive/2024"},
        {"Sorted//x/./y", "/Users/a/Downloads/Sorted/x/y"},
        {" \tTaxes \t", "/Users/a/Downloads/Taxes"},
        {"{Year}/{other}/{year}{year}", "/Users/a/Downloads/{Year}/{other}/20242024"},
        {"a/..b", "/Users/a/Downloads/a/..b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination.toStdString());
        EXPECT_EQ(ruleTo(c.destination).destinationFolder(pdf), c.expected);
    }
}

TEST(OrganizerRule, YearComesFromCreationWhileAgeComesFromModification)
{
    const ScannedFile file =
        fileAt("/d/old.txt", QDateTime(QDate(2023, 5, 1), QTime(12, 0)), QDateTime(QDate(2024, 5, 25), QTime(12, 0)));
    // The file was created more than a year before kNow but modified on 25 May 2024, only seven
    // days before it. The folder is therefore 2023, while the 30-day condition does not hold.
    const OrganizerRule rule = ruleTo("{year}", {RuleCondition::olderThanDays(30)});
    EXPECT_EQ(rule.destinationFolder(file), QStringLiteral("/d/2023"));
    EXPECT_FALSE(rule.matches(file, kNow));

    // Without a creation date the placeholders fall back to the modification date, here November
    // 2022.
    const ScannedFile onlyModified = fileAt("/d/m.txt", std::nullopt, QDateTime(QDate(2022, 11, 5), QTime(12, 0)));
    EXPECT_EQ(ruleTo("{year}-{month}").destinationFolder(onlyModified), QStringLiteral("/d/2022-11"));
}

TEST(OrganizerRule, DestinationProblems)
{
    struct Case {
        QString destination;
        std::optional<QString> problem;
    };
    // Only a whole component ".." is refused, wherever it stands and after blanks are trimmed;
    // "..b" and "a.." are ordinary names. A template of blanks counts as empty. The null character
    // is added as a QChar because a C string literal would end there.
    const Case cases[] = {
        {"a/../b", kDestinationParent},
        {"..", kDestinationParent},
        {" \t../x", kDestinationParent},
        {"~/../other", kDestinationParent},
        {"a/..b", std::nullopt},
        {"a../b", std::nullopt},
        {"   ", kDestinationEmpty},
        {"", kDestinationEmpty},
        {QString("a") + QChar(u'\0') + "b", QStringLiteral("Destination contains an invalid character.")},
        {"Invoices/{year}", std::nullopt},
    };
    const ScannedFile file = fileAt("/d/a.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination.toStdString());
        const OrganizerRule rule = ruleTo(c.destination);
        EXPECT_EQ(rule.destinationProblem(), c.problem);
        // A folder is returned exactly when no problem is reported.
        EXPECT_EQ(rule.destinationFolder(file).has_value(), !c.problem.has_value());
    }
}

TEST(OrganizerRule, FinalDestinationPassesTheAuthorisedFolderGate)
{
    test::TestFolder folder;
    const QString downloads = folder.mkdir("home/Downloads");
    const QString outside = folder.mkdir("outside");
    // By its text, a path through this link lies in Downloads, but it leads outside the home
    // folder.
    ASSERT_TRUE(QFile::link(outside, downloads + "/link"));
    folder.mkdir("home/.ssh");
    const DirectoryAuthorizer gate({folder.home()});
    const ScannedFile file = fileAt(downloads + "/invoice.pdf", QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    // The gate returns resolved paths. The temporary home may itself be reached through a link, so
    // the expected results must be built from its normalised form.
    const QString canonicalHome = DirectoryAuthorizer::normalize(folder.home());

    // The Invoices folder has not been created, so the gate must also accept folders that do not
    // exist yet.
    EXPECT_EQ(ruleTo("Invoices/{year}").authorizedDestinationFolder(file, gate),
              canonicalHome + "/Downloads/Invoices/2024");
    EXPECT_EQ(ruleTo("~/Sorted").authorizedDestinationFolder(file, gate), canonicalHome + "/Sorted");

    struct Refusal {
        QString destination;
        ToolError::Kind kind;
    };
    // Lying under the authorised home is not enough: "link/escape" leads out of it, and ".ssh" is
    // refused although it is inside. The last two templates have a destination problem of their
    // own, so they fail as invalid arguments and not as unauthorised paths.
    const Refusal refusals[] = {
        {"link/escape", ToolError::Kind::pathNotAuthorized},
        {outside + "/x", ToolError::Kind::pathNotAuthorized},
        {"/etc", ToolError::Kind::pathNotAuthorized},
        {"~/.ssh/keys", ToolError::Kind::pathNotAuthorized},
        {"a/../../x", ToolError::Kind::invalidArguments},
        {" ", ToolError::Kind::invalidArguments},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.destination.toStdString());
        try {
            ruleTo(r.destination).authorizedDestinationFolder(file, gate);
            // Reached only if the call did not throw; without it a destination that was let
            // through would pass unnoticed.
            ADD_FAILURE() << "allowed";
        } catch (const ToolError& error) {
            EXPECT_EQ(error.kind(), r.kind);
        }
    }
    try {
        ruleTo("a/../b").authorizedDestinationFolder(file, gate);
        ADD_FAILURE() << "allowed";
    } catch (const ToolError& error) {
        // The text of destinationProblem is carried into the error, after the prefix for its kind.
        EXPECT_EQ(error.errorDescription(), "Invalid arguments: " + kDestinationParent);
    }
}

TEST(OrganizerRule, Summaries)
{
    OrganizerRule rule = ruleTo(" Taxes/{year}", {RuleCondition::nameContains("tax"), RuleCondition::olderThanDays(30)});
    // The template is shown as typed, neither trimmed nor expanded. Its leading blank follows the
    // one after the arrow, which makes two.
    EXPECT_EQ(rule.summary(), QStringLiteral("If name contains “tax” and older than 30 days →  Taxes/{year}"));
    rule.conditions.clear();
    EXPECT_EQ(rule.summary(), QStringLiteral("If (no conditions) →  Taxes/{year}"));
    rule = ruleTo("Taxes", {RuleCondition::nameContains("tax"), RuleCondition::olderThanDays(30)});
    EXPECT_EQ(rule.summary(), QStringLiteral("If name contains “tax” and older than 30 days → Taxes"));
}

TEST(OrganizerRule, ExamplesAreBuiltOnce)
{
    const QList<OrganizerRule>& examples = OrganizerRule::examples();
    ASSERT_EQ(examples.size(), 3);
    // Equal addresses mean that each call returns the same list, so the random-looking ids do not
    // change between calls.
    EXPECT_EQ(&examples, &OrganizerRule::examples());

    EXPECT_EQ(examples[0].name, QStringLiteral("Invoices"));
    EXPECT_EQ(examples[0].conditions, (QList<RuleCondition>{RuleCondition::nameContains("invoice"),
                                                             RuleCondition::extensionIs({"pdf"})}));
    EXPECT_EQ(examples[0].destination, QStringLiteral("Invoices/{year}"));

    EXPECT_EQ(examples[1].name, QStringLiteral("Screenshots"));
    EXPECT_EQ(examples[1].conditions, (QList<RuleCondition>{RuleCondition::nameContains("Screenshot"),
                                                             RuleCondition::categoryIs(FileCategory::images)}));
    EXPECT_EQ(examples[1].destination, QStringLiteral("Screenshots/{year}-{month}"));

    EXPECT_EQ(examples[2].name, QStringLiteral("3D prints"));
    EXPECT_EQ(examples[2].conditions, (QList<RuleCondition>{RuleCondition::extensionIs({"stl", "3mf", "gcode"})}));
    EXPECT_EQ(examples[2].destination, QStringLiteral("3D Prints"));

    QSet<QUuid> ids;
    for (const OrganizerRule& rule : examples) {
        EXPECT_TRUE(rule.isEnabled);
        EXPECT_FALSE(rule.id.isNull());
        EXPECT_FALSE(rule.destinationProblem());
        ids.insert(rule.id);
    }
    // A set drops duplicates, so three entries prove that the ids differ.
    EXPECT_EQ(ids.size(), 3);
}

TEST(OrganizerRule, JsonRoundTripWithUpperCaseIdentity)
{
    // One condition of each kind, with values that could get lost on the way: an extension with a
    // dot and capitals, a negative number of days and a fraction. 0.25 is exact in binary, so it
    // can be compared for equality.
    const OrganizerRule rule{QUuid::fromString(QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0")),
                             QStringLiteral("Everything"),
                             false,
                             {RuleCondition::nameContains("x"), RuleCondition::extensionIs({"pdf", ".PNG"}),
                              RuleCondition::categoryIs(FileCategory::cad3D), RuleCondition::olderThanDays(-2),
                              RuleCondition::largerThanMB(0.25)},
                             QStringLiteral("~/Sorted/{type}")};
    const QJsonObject object = rule.toJson();
    EXPECT_EQ(object.value("id").toString(), QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
    EXPECT_EQ(object.keys(), (QStringList{"conditions", "destination", "id", "isEnabled", "name"}));
    // Going through text and back makes the reader work on parsed JSON instead of the object just
    // built.
    const QByteArray text = QJsonDocument(object).toJson();
    EXPECT_EQ(OrganizerRule::fromJson(QJsonDocument::fromJson(text).object()), rule);

    // Reading accepts an id in lower case, though writing uses upper case, and ignores members it
    // does not know.
    QJsonObject lowerCaseAndExtra = object;
    lowerCaseAndExtra.insert("id", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    lowerCaseAndExtra.insert("colour", "red");
    EXPECT_EQ(OrganizerRule::fromJson(lowerCaseAndExtra), rule);
}

TEST(OrganizerRule, EveryMemberIsRequired)
{
    const QJsonObject valid = ruleTo("X").toJson();
    struct Case {
        const char* name;
        QString key;
        QJsonValue value; // Undefined removes the member
        QString path;
    };
    // A braced id is refused although QUuid::fromString would accept it. In the last case the
    // first condition is valid and the second is an empty object, so the path names index 1,
    // counted from zero. No prefix is passed to fromJson, so each path starts with the member
    // itself.
    const Case cases[] = {
        {"no destination", "destination", QJsonValue::Undefined, "destination"},
        {"no id", "id", QJsonValue::Undefined, "id"},
        {"null name", "name", QJsonValue::Null, "name"},
        {"flag as text", "isEnabled", "true", "isEnabled"},
        {"braced id", "id", "{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}", "id"},
        {"bad condition", "conditions", QJsonArray{QJsonObject{{"nameContains", QJsonObject{{"_0", "a"}}}},
                                                   QJsonObject{}}, "conditions[1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject object = valid;
        if (c.value.isUndefined())
            object.remove(c.key);
        else
            object.insert(c.key, c.value);
        try {
            OrganizerRule::fromJson(object);
            ADD_FAILURE() << "read without error";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.codingPath(), c.path);
        }
    }
}
