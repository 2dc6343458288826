/*
 * Pins down how settings are read from and written to JSON, and how the list of authorised folders
 * stays free of overlaps. Reading has two degrees of tolerance: a damaged rule list or mail
 * account is dropped alone and the rest is kept, while damage to another member throws a
 * DecodingError that carries the path of the bad value. Missing, null and unknown members are
 * accepted. The damage tests take one full record and swap a single member, so a different outcome
 * can only come from that member.
 */
#include "Files/AppSettings.h"
#include "Store/JsonCoding.h"
#include "Support/TestEnv.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Gives each member a value other than its default, so one that gets lost on the way through JSON
// breaks the equality check. The ids are new on each call; a test therefore keeps one record and
// compares against that, since two calls produce different records.
AppSettings fullRecord()
{
    AppSettings settings;
    settings.authorizedDirectories = {"~/Documents", "/Volumes/Backup"};
    settings.organizerRules = {
        OrganizerRule{QUuid::createUuid(), "Taxes", true,
                      {RuleCondition::nameContains("tax"), RuleCondition::olderThanDays(30)}, "Taxes/{year}"},
        OrganizerRule{QUuid::createUuid(), "Big", false, {RuleCondition::largerThanMB(1.5)}, "/Volumes/Backup/Big"},
    };
    settings.watchForNewFiles = true;
    settings.hasCompletedOnboarding = true;
    settings.mailAccount = MailAccount(QUuid::createUuid(), "me@example.org", "imap.example.org", 993);
    settings.mailFolders = {"INBOX", "Archive"};
    settings.mailKeptSenders = {"boss@example.org"};
    settings.logLevel = LogLevel::warning;
    return settings;
}

// Replaces the member if the key exists and adds it otherwise, so it serves for damaged values and
// for unknown keys. The base object stays unchanged.
QByteArray withMember(const QJsonObject& base, const QString& key, const QJsonValue& value)
{
    QJsonObject object = base;
    object.insert(key, value);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

TEST(AppSettings, DefaultsAndEmptyObject)
{
    const AppSettings defaults;
    EXPECT_TRUE(defaults.authorizedDirectories.isEmpty());
    EXPECT_TRUE(defaults.organizerRules.isEmpty());
    EXPECT_FALSE(defaults.watchForNewFiles);
    EXPECT_FALSE(defaults.hasCompletedOnboarding);
    EXPECT_FALSE(defaults.mailAccount);
    EXPECT_TRUE(defaults.mailFolders.isEmpty());
    EXPECT_TRUE(defaults.mailKeptSenders.isEmpty());
    EXPECT_EQ(defaults.logLevel, LogLevel::info);
    EXPECT_EQ(AppSettings::fromJsonData("{}"), defaults);
    // An explicit null counts as a missing member and gives the default. The raw string pieces
    // join into one JSON object.
    const QByteArray allNull = R"({"authorizedDirectories":null,"organizerRules":null,"watchForNewFiles":null,)"
                               R"("hasCompletedOnboarding":null,"mailAccount":null,"mailFolders":null,)"
                               R"("mailKeptSenders":null,"logLevel":null})";
    EXPECT_EQ(AppSettings::fromJsonData(allNull), defaults);
}

TEST(AppSettings, JsonRoundTrip)
{
    const AppSettings settings = fullRecord();
    const QJsonObject object = settings.toJson();
    // QJsonObject returns its keys sorted, so this list is alphabetical whatever the order of
    // writing. A new setting has to be added here.
    EXPECT_EQ(object.keys(), (QStringList{"authorizedDirectories", "hasCompletedOnboarding", "logLevel", "mailAccount",
                                          "mailFolders", "mailKeptSenders", "organizerRules", "watchForNewFiles"}));
    // The level is stored as a number, so renumbering the levels would change the meaning of
    // settings already saved.
    EXPECT_EQ(object.value("logLevel"), QJsonValue(2));
    EXPECT_EQ(AppSettings::fromJsonData(settings.toJsonData()), settings);

    AppSettings withoutAccount = settings;
    withoutAccount.mailAccount.reset();
    // A missing account is left out of the JSON altogether, not written as null.
    EXPECT_FALSE(withoutAccount.toJson().contains("mailAccount"));
    EXPECT_EQ(AppSettings::fromJsonData(withoutAccount.toJsonData()), withoutAccount);

    // An unknown key is ignored, so a record with additional settings can still be read.
    EXPECT_EQ(AppSettings::fromJsonData(withMember(object, "futureSetting", QJsonArray{1, 2})), settings);
}

TEST(AppSettings, DamagedRulesOrAccountAreDroppedAlone)
{
    const AppSettings settings = fullRecord();
    const QJsonObject object = settings.toJson();
    // Works on a copy taken out of the array; the record in object keeps its valid rule.
    QJsonObject ruleWithoutDestination = object.value("organizerRules").toArray().at(0).toObject();
    ruleWithoutDestination.remove("destination");
    QJsonObject ruleWithTwoKeyCondition = object.value("organizerRules").toArray().at(0).toObject();
    // A condition is written as an object with one key that names its case and the value under
    // "_0". With two keys the case is ambiguous, so the condition cannot be read.
    ruleWithTwoKeyCondition.insert(
        "conditions", QJsonArray{QJsonObject{{"nameContains", QJsonObject{{"_0", "a"}}},
                                             {"categoryIs", QJsonObject{{"_0", "images"}}}}});
    QJsonObject accountWithoutUserName = object.value("mailAccount").toObject();
    accountWithoutUserName.remove("username");

    struct Case {
        const char* name;
        QByteArray json;
        bool keepsRules;
        bool keepsAccount;
    };
    // The second rule is sound. Next to the damaged one it shows that a single bad rule drops the
    // whole list, not just itself.
    const QJsonArray validRule{object.value("organizerRules").toArray().at(1)};
    const Case cases[] = {
        {"a rule without destination", withMember(object, "organizerRules", QJsonArray{validRule.at(0), ruleWithoutDestination}),
         false, true},
        {"a condition with two case keys", withMember(object, "organizerRules", QJsonArray{ruleWithTwoKeyCondition}),
         false, true},
        {"rules that are not a list", withMember(object, "organizerRules", "none"), false, true},
        {"an account without user name", withMember(object, "mailAccount", accountWithoutUserName), true, false},
        {"an account that is a list", withMember(object, "mailAccount", QJsonArray{}), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the full record and removes just the part that may be lost, so further loss
        // fails the comparison.
        AppSettings expected = settings;
        if (!c.keepsRules)
            expected.organizerRules.clear();
        if (!c.keepsAccount)
            expected.mailAccount.reset();
        EXPECT_EQ(AppSettings::fromJsonData(c.json), expected);
    }
}

TEST(AppSettings, OtherDamagedMembersMakeTheRecordUnreadable)
{
    const QJsonObject object = fullRecord().toJson();
    struct Case {
        const char* name;
        QByteArray json;
        // For a bad list element the path includes its index, as in authorizedDirectories[1]. It
        // is empty when the document as a whole cannot be read.
        QString path;
    };
    // Types are not converted: the number 1 is no boolean and the text "info" is no log level.
    // Numbers outside the known levels, here 9 and -1, are refused rather than clamped.
    const Case cases[] = {
        {"log level 9", withMember(object, "logLevel", 9), "logLevel"},
        {"log level -1", withMember(object, "logLevel", -1), "logLevel"},
        {"log level as text", withMember(object, "logLevel", "info"), "logLevel"},
        {"folders as text", withMember(object, "authorizedDirectories", "/a"), "authorizedDirectories"},
        {"a folder that is a number", withMember(object, "authorizedDirectories", QJsonArray{"/a", 3}),
         "authorizedDirectories[1]"},
        {"watching as a number", withMember(object, "watchForNewFiles", 1), "watchForNewFiles"},
        {"onboarding as text", withMember(object, "hasCompletedOnboarding", "yes"), "hasCompletedOnboarding"},
        {"mail folders as an object", withMember(object, "mailFolders", QJsonObject{}), "mailFolders"},
        {"kept senders with null", withMember(object, "mailKeptSenders", QJsonArray{QJsonValue::Null}),
         "mailKeptSenders[0]"},
        {"a list at the top", "[]", ""},
        {"not JSON", "{\"logLevel\":", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            AppSettings::fromJsonData(c.json);
            // Reached only if nothing was thrown. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "read without error";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.codingPath(), c.path);
        }
    }
}

TEST(AppSettings, SanitizedDropsEmptyAndRepeatedFoldersOnly)
{
    AppSettings settings = fullRecord();
    // The comparison is by exact text and the first occurrence stays, so "/a/" survives next to
    // "/a". Nested or differently spelled folders are not merged here, unlike when folders are
    // added.
    settings.authorizedDirectories = {"/a", "", "/b", "/a", "/a/", "~/x", "~/x"};
    const AppSettings clean = settings.sanitized();
    EXPECT_EQ(clean.authorizedDirectories, (QStringList{"/a", "/b", "/a/", "~/x"}));
    AppSettings rest = clean;
    // Putting the original folders back must restore the original record, which shows that no
    // other member was touched.
    rest.authorizedDirectories = settings.authorizedDirectories;
    EXPECT_EQ(rest, settings);
}

TEST(AppSettings, AddingAuthorizedDirectories)
{
    test::TestFolder folder;
    // The cases below mix "~" with this expanded path, and both spellings must count as the same
    // place.
    const QString home = folder.home();
    struct Case {
        const char* name;
        QStringList existing;
        QStringList adding;
        QStringList expected;
        // Holds just the paths that were really taken in, so it is empty when existing folders
        // already cover the request.
        QStringList added;
    };
    // A path inside a stored folder is skipped; a path that contains stored ones replaces them and
    // goes to the end. Adding Documents to {Documents/Invoices, Downloads} thus gives {Downloads,
    // Documents}. Whole path components are compared, so /Users/u/Doc does not cover
    // /Users/u/Documents. Spellings such as "~" and "/./" are resolved for the comparison only,
    // and the text is stored as it was given.
    const Case cases[] = {
        {"inside an authorised folder", {"/Users/u/Documents"}, {"/Users/u/Documents/Invoices"},
         {"/Users/u/Documents"}, {}},
        {"covers stored folders", {"/Users/u/Documents/Invoices", "/Users/u/Downloads"}, {"/Users/u/Documents"},
         {"/Users/u/Downloads", "/Users/u/Documents"}, {"/Users/u/Documents"}},
        {"a name prefix is not nesting", {"/Users/u/Documents"}, {"/Users/u/Doc"},
         {"/Users/u/Documents", "/Users/u/Doc"}, {"/Users/u/Doc"}},
        {"later path inside an earlier one", {}, {"/Users/u/Projects", "/Users/u/Projects/app"},
         {"/Users/u/Projects"}, {"/Users/u/Projects"}},
        {"duplicate in another spelling", {"/Users/u/Documents"}, {"/Users/u/./Documents/"}, {"/Users/u/Documents"}, {}},
        {"same path twice in one call", {}, {"/Users/u/A", "/Users/u/A"}, {"/Users/u/A"}, {"/Users/u/A"}},
        {"tilde path kept as written", {"/Volumes/X"}, {"~/Pictures"}, {"/Volumes/X", "~/Pictures"}, {"~/Pictures"}},
        {"stored tilde folder inside the added one", {"~/Documents/x", "/Volumes/X"}, {"~/Documents"},
         {"/Volumes/X", "~/Documents"}, {"~/Documents"}},
        {"stored tilde folder inside the added expanded path", {"~/Documents/x"}, {home + "/Documents"},
         {home + "/Documents"}, {home + "/Documents"}},
        {"expanded path inside a stored tilde folder", {"~/Documents"}, {home + "/Documents/Invoices"},
         {"~/Documents"}, {}},
        {"tilde path inside a stored expanded folder", {home}, {"~/Documents"}, {home}, {}},
        {"the home folder covers everything in it", {"~/a", "/Volumes/X", home + "/b"}, {"~"},
         {"/Volumes/X", "~"}, {"~"}},
        {"unusable paths are never added", {"/Users/u/Documents"}, {"", "   ", "relative/x"},
         {"/Users/u/Documents"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings settings;
        settings.authorizedDirectories = c.existing;
        settings.watchForNewFiles = true;
        const AuthorizedDirectoriesAddition result = settings.addingAuthorizedDirectories(c.adding);
        EXPECT_EQ(result.settings.authorizedDirectories, c.expected);
        EXPECT_EQ(result.added, c.added);
        // The other settings must carry over into the returned record.
        EXPECT_TRUE(result.settings.watchForNewFiles);
    }
}
