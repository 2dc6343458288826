/*
 * Runs the settings store against real files in temporary folders. The record is JSON text held as
 * one string value within a JSON defaults file, so damage can sit in the outer file or in the
 * inner record. In both cases loading falls back to defaults, logs the reason and keeps the
 * damaged file under another name. Further tests check that saving does not write through a
 * symbolic link, leaves the old file whole when the disk refuses, and respects changes others make
 * to the file. Results are mostly checked by reading the file directly, not just through the
 * store.
 */
#include "Files/SettingsStore.h"
#include "Platform/PlatformError.h"
#include "Platform/UserDefaults.h"
#include "Store/DiagnosticsLog.h"
#include "Store/JsonCoding.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSettings>

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace velmora;

namespace {

// Reads the file without going through the store. A file that can't be opened or parsed gives an
// empty object, so tests of damaged content compare raw bytes instead.
QJsonObject readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The ids are new on each call, so two calls give unequal settings; a test has to keep the value
// it saved in order to compare. One folder is listed twice, and loaded settings are therefore
// compared with the sanitized form.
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
        // The inner scope ends this store before the file is read directly and opened by a second
        // store.
        SettingsStore store(path, log);
        EXPECT_EQ(store.load(), AppSettings());
        store.save(settings);
    }
    const QJsonObject file = readFile(path);
    // The record is a string that contains JSON, not a nested object, so it has to be parsed a
    // second time.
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
        const char* error; // the log line's beginning; empty: nothing logged, nothing kept aside
    };
    const char* const undecodable = "Saved settings could not be decoded; using defaults. ";
    // The value must be a string, and that string must hold a readable record. "{}" satisfies both
    // and simply yields the defaults, while an object or a number fails at the first step and bad
    // text at the second.
    const Case cases[] = {
        {"nothing stored", R"({"other": 1})", ""},
        {"empty JSON object", R"({"AppSettings.v1": "{}"})", ""},
        {"a value that is an object", R"({"AppSettings.v1": {"logLevel": 3}})",
         "Saved settings are not a settings record; using defaults."},
        {"a value that is a number", R"({"AppSettings.v1": 5})", "Saved settings are not a settings record; using defaults."},
        {"text that is not JSON", R"({"AppSettings.v1": "not json at all"})", undecodable},
        {"log level out of range", R"({"AppSettings.v1": "{\"logLevel\":9,\"watchForNewFiles\":true}"})", undecodable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestFolder folder;
        DiagnosticsLog log(50, LogLevel::debug, false);
        // The file has to exist before the store is constructed on its path.
        const QString path = folder.write("defaults.json", c.file);
        SettingsStore store(path, log);
        EXPECT_EQ(store.load(), AppSettings());
        const QList<LogEntry> entries = log.entries();
        const QStringList kept = QDir(folder.path()).entryList({QStringLiteral("defaults.damaged-*.json")});
        if (!*c.error) {
            EXPECT_TRUE(entries.isEmpty());
            EXPECT_TRUE(kept.isEmpty());
        } else {
            ASSERT_EQ(entries.size(), 1);
            EXPECT_EQ(entries[0].level, LogLevel::error);
            EXPECT_EQ(entries[0].category, QStringLiteral("settings"));
            EXPECT_TRUE(entries[0].message.startsWith(QLatin1String(c.error))) << entries[0].message.toStdString();
            // Exactly one file is kept aside, and the log message ends with its full path, so the
            // user can find it.
            ASSERT_EQ(kept.size(), 1);
            EXPECT_TRUE(entries[0].message.endsWith(QStringLiteral(" The file is kept as %1.").arg(folder.file(kept[0]))))
                << entries[0].message.toStdString();
            // The next save replaces the record; the kept file still holds it.
            const AppSettings saved = someSettings();
            store.save(saved);
            EXPECT_EQ(readFile(folder.file(kept[0])), QJsonDocument::fromJson(c.file).object());
            EXPECT_EQ(store.load(), saved.sanitized());
            // Loading the record just saved adds no further entry; the damage was logged once.
            EXPECT_EQ(log.entries().size(), 1);
            // The save has replaced the file by now, so the check below, which expects it
            // unchanged, applies just to rows without an error.
            continue;
        }
        // The stored value stays until the next save.
        EXPECT_EQ(readFile(path), QJsonDocument::fromJson(c.file).object());
    }
}

TEST(SettingsStore, DamagedRuleListCostsOnlyTheRules)
{
    test::TestFolder folder;
    DiagnosticsLog log(50, LogLevel::debug, false);
    // The folder list and the watch flag are readable and must survive although the rule list is
    // not. The repeated "/srv/a" loads as a single entry.
    const QByteArray record = R"({"authorizedDirectories":["/srv/a","/srv/a"],"watchForNewFiles":true,)"
                              R"("organizerRules":[{"id":"A1B2C3D4-E5F6-4789-8ABC-DEF012345678","name":"x",)"
                              R"("isEnabled":true,"conditions":[]}]})";
    // Inserting the record as a string lets Qt do the escaping of the inner quotes.
    QJsonObject file;
    file.insert("AppSettings.v1", QString::fromUtf8(record));
    SettingsStore store(folder.write("defaults.json", QJsonDocument(file).toJson()), log);
    AppSettings expected;
    expected.authorizedDirectories = {"/srv/a"};
    expected.watchForNewFiles = true;
    EXPECT_EQ(store.load(), expected);
    // The damaged rules are said and kept with the file as it was.
    ASSERT_EQ(log.entries().size(), 1);
    EXPECT_TRUE(log.entries()[0].message.startsWith(QStringLiteral("Saved settings held a damaged part, left out: ")))
        << log.entries()[0].message.toStdString();
    const QStringList kept = QDir(folder.path()).entryList({QStringLiteral("defaults.damaged-*.json")});
    ASSERT_EQ(kept.size(), 1);
    // The kept copy still holds the whole record, damaged rules included, so nothing the user had
    // is lost.
    EXPECT_EQ(readFile(folder.file(kept[0])), file);
}

TEST(SettingsStore, RecordThatCannotBeEncodedIsNotStored)
{
    test::TestFolder folder;
    DiagnosticsLog log(50, LogLevel::debug, false);
    SettingsStore store(folder.file("defaults.json"), log);
    const AppSettings good = someSettings();
    store.save(good);
    AppSettings bad = good;
    // An infinite size can't be written as JSON, so encoding this record throws.
    bad.organizerRules.append(OrganizerRule{QUuid::createUuid(), "Huge", true,
                                            {RuleCondition::largerThanMB(std::numeric_limits<double>::infinity())},
                                            "Huge"});
    EXPECT_THROW(store.save(bad), EncodingError);
    // Encoding has to fail before the stored value is touched; the earlier record is still there.
    EXPECT_EQ(store.load(), good.sanitized());
}

TEST(SettingsStore, SharesAGivenDefaultsObject)
{
    test::TestFolder folder;
    DiagnosticsLog log(50, LogLevel::debug, false);
    // The store is handed this object by reference while the test keeps ownership. Declared first,
    // it is destroyed after the store.
    const std::unique_ptr<QSettings> defaults = UserDefaults::open(folder.file("shared.json"));
    defaults->setValue("widget.menuBar", true);
    SettingsStore store(*defaults, log, "Custom.key");
    const AppSettings settings = someSettings();
    store.save(settings);
    EXPECT_EQ(store.load(), settings.sanitized());
    // The record goes under the given key, as text that starts with a brace, and the unrelated
    // value beside it is left alone.
    EXPECT_TRUE(defaults->value("Custom.key").toString().startsWith(u'{'));
    EXPECT_EQ(defaults->value("widget.menuBar"), QVariant(true));
}

TEST(SettingsStore, ATruncatedDefaultsFileIsKeptAsideAndLoggedOnce)
{
    test::TestFolder folder;
    DiagnosticsLog log(50, LogLevel::debug, false);
    // The text breaks off inside the inner record, which leaves the outer JSON unreadable too. The
    // other tool's value can't be loaded any more, hence the need to keep the original bytes.
    const QByteArray damaged = R"({"OtherTool.v1": "keep me", "AppSettings.v1": "{\"watchFor)";
    const QString path = folder.write("defaults.json", damaged);
    SettingsStore store(path, log);
    const AppSettings settings = someSettings();

    EXPECT_EQ(store.load(), AppSettings());
    // A second load must neither log the damage again nor make a second copy.
    EXPECT_EQ(store.load(), AppSettings());
    store.save(settings);

    const QStringList aside = QDir(folder.path()).entryList({QStringLiteral("defaults.damaged-*Z.json")});
    ASSERT_EQ(aside.size(), 1);
    // Compared as bytes, since damaged JSON would parse to an empty object and prove nothing.
    EXPECT_EQ(test::contents(folder.file(aside[0])), damaged);
    const QList<LogEntry> entries = log.entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].message, QStringLiteral("The settings file was damaged and is kept as %1; using defaults.")
                                      .arg(folder.file(aside[0])));
    EXPECT_EQ(store.load(), settings.sanitized());
}

TEST(SettingsStore, ALinkPlantedAtTheFilesNameIsNeverWrittenThrough)
{
    test::TestFolder folder;
    DiagnosticsLog log(50, LogLevel::debug, false);
    const QString path = folder.file("defaults.json");
    SettingsStore store(path, log);
    // Creates the file, so that there is something to remove and replace by a link.
    store.save(AppSettings());
    const QString target = folder.write("elsewhere.txt", "not the settings");
    ASSERT_TRUE(QFile::remove(path));
    test::makeLink(target, path);
    try {
        store.save(someSettings());
        ADD_FAILURE() << "saved through a link";
    } catch (const PlatformError& error) {
        // ELOOP is the system's error for meeting a symbolic link where none may be followed.
        EXPECT_EQ(error.code(), ELOOP);
    }
    EXPECT_EQ(test::contents(target), QByteArray("not the settings"));
    // The link is still there: the save did not replace it with a regular file either.
    EXPECT_TRUE(QFileInfo(path).isSymLink());

    // A value a screen sets without the store, written by the object's own sync.
    store.userDefaults().setValue("stats.interval", 5);
    // QSettings::sync returns nothing and throws nothing here, so its effect is judged by the
    // target below. UserDefaults::sync reports the same obstacle as an exception.
    store.userDefaults().sync();
    try {
        UserDefaults::sync(store.userDefaults());
        ADD_FAILURE() << "synced through a link";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.code(), ELOOP);
    }
    EXPECT_EQ(test::contents(target), QByteArray("not the settings"));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
}

TEST(SettingsStore, ALinkFlippedInWhileWritingIsNeverWrittenThrough)
{
    test::TestFolder folder;
    DiagnosticsLog log(50, LogLevel::debug, false);
    const QString path = folder.file("defaults.json");
    const QString target = folder.write("elsewhere.txt", "not the settings");
    const QByteArray link = QFile::encodeName(folder.file("flip"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), link.constData()), 0);
    SettingsStore store(path, log);
    // Both are used by two threads: done tells the flipper to end, and flips counts the links it
    // got into place.
    std::atomic<bool> done = false;
    std::atomic<int> flips = 0;
    // Puts the link in place of the file again and again, between any two
    // steps of the writes below; a write then fails or replaces the link.
    std::thread flipper([&] {
        // A hard link to the symbolic link is made under a spare name and then renamed over the
        // settings file. The rename swaps the name in one step, and "flip" itself remains for the
        // next round.
        while (!done) {
            ::link(link.constData(), QFile::encodeName(folder.file("flip2")).constData());
            if (::rename(QFile::encodeName(folder.file("flip2")).constData(), QFile::encodeName(path).constData()) == 0)
                ++flips;
        }
    });
    for (int i = 0; i < 200; ++i) {
        // A refused write is an accepted outcome of the race, so the error is swallowed. What
        // counts is the target's content after all 200 rounds.
        try {
            store.userDefaults().setValue("stats.interval", i);
            UserDefaults::sync(store.userDefaults());
            store.save(someSettings());
        } catch (const PlatformError&) {
        }
    }
    // Must come before the join, or the flipper would loop forever.
    done = true;
    flipper.join();
    // Without at least one successful flip the race did not take place and the next check would
    // prove nothing.
    EXPECT_GT(flips, 0);
    EXPECT_EQ(test::contents(target), QByteArray("not the settings"));
}

TEST(SettingsStore, ASaveTheDiskRefusesIsReportedAndTheFileKeepsWhatItHeld)
{
    // Mounting a file system needs privileges that an ordinary test run lacks, so the test is
    // skipped there and not failed.
    if (!test::isRoot())
        GTEST_SKIP() << "a read-only or full file system of its own needs root";
    struct Row {
        const char* name;
        bool readOnly; // else full
    };
    const Row rows[] = {{"a read-only file system", true}, {"a full file system", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TestFolder folder;
        DiagnosticsLog log(50, LogLevel::debug, false);
        const QString mountPoint = folder.mkdir("config");
        const QByteArray point = QFile::encodeName(mountPoint);
        // A separate tmpfs can be made read-only or filled without affecting the rest of the
        // machine; at 64 KiB it fills quickly.
        ASSERT_EQ(::mount("tmpfs", point.constData(), "tmpfs", 0, "size=64k"), 0);
        const QString path = mountPoint + QStringLiteral("/defaults.json");
        QByteArray before;
        {
            // The scope makes the store go away while the disk still refuses writes, so that the
            // sync at its end is covered too.
            SettingsStore store(path, log);
            store.save(AppSettings());
            // Taken after a save that succeeded; each later comparison uses these bytes.
            before = test::contents(path);
            if (row.readOnly) {
                // A remount changes the flags of the existing mount, so source and type are not
                // needed.
                ASSERT_EQ(::mount(nullptr, point.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
            } else {
                QFile filler(mountPoint + QStringLiteral("/filler"));
                ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
                // QFile buffers, so a write can succeed before the disk has taken it. Flushing
                // after each 4096 bytes brings the error out and ends the loop once the space is
                // used up.
                while (filler.write(QByteArray(4096, 'f')) > 0 && filler.flush()) {
                }
            }
            // The refusal must reach the caller as an exception, and the old content must remain
            // whole, not be cut short by a half-finished write.
            EXPECT_THROW(store.save(someSettings()), PlatformError);
            EXPECT_EQ(test::contents(path), before);
            // A screen's own value, and the sync as the object goes, neither.
            store.userDefaults().setValue("stats.interval", 5);
            EXPECT_THROW(UserDefaults::sync(store.userDefaults()), PlatformError);
            EXPECT_EQ(test::contents(path), before);
        }
        EXPECT_EQ(test::contents(path), before);
        // Hidden names are listed as well, since a temporary file may start with a dot. Filtering
        // by "defaults" leaves out the filler.
        EXPECT_EQ(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("defaults")),
                  QStringList{QStringLiteral("defaults.json")})
            << "no temporary file is left";
        ::umount2(point.constData(), MNT_DETACH);
    }
}

TEST(SettingsStore, AnUnreadableFileIsLoggedAndKeptAsideBeforeDefaultsAreUsed)
{
    test::TestFolder folder;
    DiagnosticsLog log(50, LogLevel::debug, false);
    // A folder under the file's name cannot be read as settings.
    const QString path = folder.mkdir("defaults.json");
    // The file inside shows later that the folder was moved aside with its contents.
    folder.write("defaults.json/inside", "kept");
    SettingsStore store(path, log);
    EXPECT_EQ(store.load(), AppSettings());
    const QStringList kept = QDir(folder.path()).entryList({QStringLiteral("defaults.damaged-*.json")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(test::contents(folder.file(kept[0] + QStringLiteral("/inside"))), QByteArray("kept"));
    ASSERT_EQ(log.entries().size(), 1);
    EXPECT_EQ(log.entries()[0].message,
              QStringLiteral("The settings file could not be read (a folder stands in its place) and is kept as %1; using defaults.")
                  .arg(folder.file(kept[0])));
    const AppSettings saved = someSettings();
    // With the folder moved away its name is free again, so a regular settings file can be written
    // there.
    store.save(saved);
    EXPECT_EQ(store.load(), saved.sanitized());
}

// A FIFO or a link to a device at the file's name is neither waited for nor
// read: it is kept aside like any unreadable file, and the defaults are used.
TEST(SettingsStore, WhatIsNoRegularFileIsKeptAsideUnread)
{
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"a FIFO", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"a link to /dev/zero", [](const QString& path) { test::makeLink(QStringLiteral("/dev/zero"), path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestFolder folder;
        DiagnosticsLog log(50, LogLevel::debug, false);
        const QString path = folder.file("defaults.json");
        // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero has no
        // end, so an ordinary read would hang in either row.
        c.make(path);
        SettingsStore store(path, log);
        EXPECT_EQ(store.load(), AppSettings());
        // Without the System flag QDir leaves out FIFOs and links to devices, and the kept entry
        // would not be found.
        const QStringList kept = QDir(folder.path()).entryList({QStringLiteral("defaults.damaged-*.json")},
                                                             QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        ASSERT_EQ(kept.size(), 1);
        ASSERT_EQ(log.entries().size(), 1);
        EXPECT_EQ(log.entries()[0].message,
                  QStringLiteral("The settings file could not be read (no regular file stands in its place) and is "
                                 "kept as %1; using defaults.")
                      .arg(folder.file(kept[0])));
        const AppSettings saved = someSettings();
        store.save(saved);
        EXPECT_EQ(store.load(), saved.sanitized());
    }
}

TEST(SettingsStore, ALaterDefaultsObjectReadsTheFileNotWhatAnEarlierOneSet)
{
    test::TestFolder folder;
    DiagnosticsLog log(50, LogLevel::debug, false);
    const QString path = folder.file("defaults.json");
    {
        // This store must be gone before the file is changed from outside; otherwise it would not
        // be a later object that reads the change.
        SettingsStore first(path, log);
        first.save(someSettings());
        first.userDefaults().setValue("stats.interval", 5);
        UserDefaults::sync(first.userDefaults());
    }
    // Changed by another program meanwhile: the next object reads the change.
    folder.write("defaults.json", R"({"stats.interval": 7})");
    {
        const std::unique_ptr<QSettings> second = UserDefaults::open(path);
        EXPECT_EQ(second->value("stats.interval").toInt(), 7);
        // The outside change dropped the settings record, and it must not come back from what the
        // first store had set in this same process.
        EXPECT_FALSE(second->contains(QString::fromLatin1(SettingsStore::kDefaultKey)));
    }
    // Checked after the second object is destroyed: opening, reading and closing have left the
    // file with its one value.
    EXPECT_EQ(readFile(path), QJsonObject({{"stats.interval", 7}}));

    // Damaged meanwhile: the next store reports it and starts from the
    // defaults; nothing an earlier object set is written back.
    const QByteArray damaged = R"({"stats.interval": 9, "AppSettings.v1": "{\"watchFor)";
    folder.write("defaults.json", damaged);
    // The third store meets a file that was damaged between two stores. It must take nothing from
    // the 5, 7 or 9 seen earlier, so the interval is absent.
    SettingsStore third(path, log);
    EXPECT_EQ(third.load(), AppSettings());
    EXPECT_FALSE(third.userDefaults().contains("stats.interval"));
    const QStringList aside = QDir(folder.path()).entryList({QStringLiteral("defaults.damaged-*Z.json")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(test::contents(folder.file(aside[0])), damaged);
    const QList<LogEntry> entries = log.entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].message, QStringLiteral("The settings file was damaged and is kept as %1; using defaults.")
                                      .arg(folder.file(aside[0])));
    // The damaged file was moved aside and nothing has been saved since, so no file stands at the
    // path.
    EXPECT_FALSE(QFileInfo::exists(path)) << "nothing was written back";
}

TEST(SettingsStore, AHandEditOfTheFileSurvivesLaterSyncs)
{
    test::TestFolder folder;
    DiagnosticsLog log(50, LogLevel::debug, false);
    const QString path = folder.file("defaults.json");
    SettingsStore store(path, log);
    store.userDefaults().setValue("stats.interval", 5);
    // Brings the 5 to disk, so the store has both written this value itself and still holds it
    // when the edit comes.
    UserDefaults::sync(store.userDefaults());
    store.save(someSettings());

    // While the program runs the user edits a value this run set and adds one.
    QJsonObject edited = readFile(path);
    edited.insert("stats.interval", 9);
    edited.insert("sidebar.width", 300);
    folder.write("defaults.json", QJsonDocument(edited).toJson());
    // The store last set the interval to 5, but the file now says 9. Writing back everything it
    // holds would undo the edit; the save may change no more than its own record.
    store.save(AppSettings());
    UserDefaults::sync(store.userDefaults());

    const QJsonObject stored = readFile(path);
    EXPECT_EQ(stored.value("stats.interval"), QJsonValue(9));
    EXPECT_EQ(stored.value("sidebar.width"), QJsonValue(300));
    EXPECT_EQ(store.load(), AppSettings());
    // The running object takes over the edited value too, so memory and file agree.
    EXPECT_EQ(store.userDefaults().value("stats.interval").toInt(), 9);

    // Damaged while it runs: kept before the next save replaces it, and said.
    const QByteArray damaged = R"({"stats.interval": 11, "sidebar.wi)";
    folder.write("defaults.json", damaged);
    const AppSettings saved = someSettings();
    // There is no load between the damage and this save, so the save itself has to notice the
    // damage and keep the file before replacing it.
    store.save(saved);
    const QStringList aside = QDir(folder.path()).entryList({QStringLiteral("defaults.damaged-*Z.json")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(test::contents(folder.file(aside[0])), damaged);
    ASSERT_FALSE(log.entries().isEmpty());
    // The text lacks "; using defaults." because the damage is found while saving, when no
    // defaults are handed out. The last entry is read, so earlier ones would not matter.
    EXPECT_EQ(log.entries().last().message,
              QStringLiteral("The settings file was damaged and is kept as %1.").arg(folder.file(aside[0])));
    EXPECT_EQ(store.load(), saved.sanitized());
}
