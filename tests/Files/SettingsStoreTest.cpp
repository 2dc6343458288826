#include "Files/SettingsStore.h"
#include "Platform/UserDefaults.h"
#include "Store/DiagnosticsLog.h"
#include "Store/JsonCoding.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>

#include <gtest/gtest.h>

#include <limits>

using namespace velmora;

namespace {

QJsonObject readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

AppSettings someSettings()
{
    AppSettings settings;
    settings.authorizedDirectories = {"~/Documents", "/srv/share", "~/Documents"};
    settings.organizerRules = {OrganizerRule{QUuid::createUuid(), "Taxes", true,
                                             {RuleCondition::nameContains("tax")}, "Taxes"}};
    settings.mailAccount = MailAccount(QUuid::createUuid(), "me@example.org", "imap.example.org", 993);
    settings.logLevel = LogLevel::debug;
    return settings;
}

} // namespace

TEST(SettingsStore, SavesAndLoadsThroughItsOwnFile)
{
    test::TestFolder folder;
    DiagnosticsLog log(50, LogLevel::debug, false);
    const QString path = folder.file("defaults.json");
    const AppSettings settings = someSettings();
    {
        SettingsStore store(path, log);
        EXPECT_EQ(store.load(), AppSettings());
        store.save(settings);
    }
    const QJsonObject file = readFile(path);
    ASSERT_TRUE(file.value("AppSettings.v1").isString());
    EXPECT_EQ(AppSettings::fromJsonData(file.value("AppSettings.v1").toString().toUtf8()), settings.sanitized());

    SettingsStore reopened(path, log);
    EXPECT_EQ(reopened.load(), settings.sanitized());
    EXPECT_TRUE(log.entries().isEmpty());
}

TEST(SettingsStore, StoredValuesThatAreNotARecord)
{
    struct Case {
        const char* name;
        QByteArray file;
        int errorEntries;
    };
    const Case cases[] = {
        {"nothing stored", R"({"other": 1})", 0},
        {"empty JSON object", R"({"AppSettings.v1": "{}"})", 0},
        {"a value that is not text", R"({"AppSettings.v1": {"logLevel": 3}})", 0},
        {"text that is not JSON", R"({"AppSettings.v1": "not json at all"})", 1},
        {"log level out of range", R"({"AppSettings.v1": "{\"logLevel\":9,\"watchForNewFiles\":true}"})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestFolder folder;
        DiagnosticsLog log(50, LogLevel::debug, false);
        const QString path = folder.write("defaults.json", c.file);
        SettingsStore store(path, log);
        EXPECT_EQ(store.load(), AppSettings());
        const QList<LogEntry> entries = log.entries();
        ASSERT_EQ(entries.size(), c.errorEntries);
        for (const LogEntry& entry : entries) {
            EXPECT_EQ(entry.level, LogLevel::error);
            EXPECT_EQ(entry.category, QStringLiteral("settings"));
            EXPECT_TRUE(entry.message.startsWith("Saved settings could not be decoded; using defaults. "))
                << entry.message.toStdString();
        }
        // The stored value stays until the next save.
        EXPECT_EQ(readFile(path), QJsonDocument::fromJson(c.file).object());
    }
}

TEST(SettingsStore, DamagedRuleListCostsOnlyTheRules)
{
    test::TestFolder folder;
    DiagnosticsLog log(50, LogLevel::debug, false);
    const QByteArray record = R"({"authorizedDirectories":["/srv/a","/srv/a"],"watchForNewFiles":true,)"
                              R"("organizerRules":[{"id":"A1B2C3D4-E5F6-4789-8ABC-DEF012345678","name":"x",)"
                              R"("isEnabled":true,"conditions":[]}]})";
    QJsonObject file;
    file.insert("AppSettings.v1", QString::fromUtf8(record));
    SettingsStore store(folder.write("defaults.json", QJsonDocument(file).toJson()), log);
    AppSettings expected;
    expected.authorizedDirectories = {"/srv/a"};
    expected.watchForNewFiles = true;
    EXPECT_EQ(store.load(), expected);
    EXPECT_TRUE(log.entries().isEmpty());
}

TEST(SettingsStore, RecordThatCannotBeEncodedIsNotStored)
{
    test::TestFolder folder;
    DiagnosticsLog log(50, LogLevel::debug, false);
    SettingsStore store(folder.file("defaults.json"), log);
    const AppSettings good = someSettings();
    store.save(good);
    AppSettings bad = good;
    bad.organizerRules.append(OrganizerRule{QUuid::createUuid(), "Huge", true,
                                            {RuleCondition::largerThanMB(std::numeric_limits<double>::infinity())},
                                            "Huge"});
    EXPECT_THROW(store.save(bad), EncodingError);
    EXPECT_EQ(store.load(), good.sanitized());
}

TEST(SettingsStore, SharesAGivenDefaultsObject)
{
    test::TestFolder folder;
    DiagnosticsLog log(50, LogLevel::debug, false);
    const std::unique_ptr<QSettings> defaults = UserDefaults::open(folder.file("shared.json"));
    defaults->setValue("widget.menuBar", true);
    SettingsStore store(*defaults, log, "Custom.key");
    const AppSettings settings = someSettings();
    store.save(settings);
    EXPECT_EQ(store.load(), settings.sanitized());
    EXPECT_TRUE(defaults->value("Custom.key").toString().startsWith(u'{'));
    EXPECT_EQ(defaults->value("widget.menuBar"), QVariant(true));
}

TEST(SettingsStore, ATruncatedDefaultsFileIsKeptAsideAndLoggedOnce)
{
    test::TestFolder folder;
    DiagnosticsLog log(50, LogLevel::debug, false);
    const QByteArray damaged = R"({"OtherTool.v1": "keep me", "AppSettings.v1": "{\"watchFor)";
    const QString path = folder.write("defaults.json", damaged);
    SettingsStore store(path, log);
    const AppSettings settings = someSettings();

    EXPECT_EQ(store.load(), AppSettings());
    EXPECT_EQ(store.load(), AppSettings());
    store.save(settings);

    const QStringList aside = QDir(folder.path()).entryList({QStringLiteral("defaults.damaged-*Z.json")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(test::contents(folder.file(aside[0])), damaged);
    const QList<LogEntry> entries = log.entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].message, QStringLiteral("The settings file was damaged and is kept as %1; using defaults.")
                                      .arg(folder.file(aside[0])));
    EXPECT_EQ(store.load(), settings.sanitized());
}
