/*
 * Tests how StartupManager lists login items, agents, daemons and systemd units, and how it
 * switches items on or off. The parser tests pass text straight to its static functions. The
 * MacFixture tests build a manager over a temporary folder, send its program calls to a scripted
 * runner, call scan() or setEnabled(), and compare the report or thrown StartupError with the
 * recorded calls, the log and the file of remembered login items. Answers have to be registered
 * before the call they serve, and whatever carries over between two manager() calls sits in the
 * fixture's folder, runner and log.
 */
#include "Cleaning/DisabledLoginItems.h"
#include "Cleaning/StartupManager.h"
#include "Store/DiagnosticsLog.h"
#include "Support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <mutex>
#include <thread>

using namespace velmora;
using namespace velmora::test;

namespace {

using Kind = StartupItem::Kind;

// The defaulted equality compares the program and then the arguments in order, so a whole list of
// calls can be checked with one EXPECT_EQ.
struct Call {
    QString program;
    QStringList arguments;
    bool operator==(const Call&) const = default;
};

// Answers each program call from a table keyed by the first arguments and
// records every call in order; an unknown call answers status 0 and nothing.
class FakeRunner {
public:
    // The prefix is matched against the arguments and not the program, so {"-e"} answers a script
    // call whatever its text is.
    struct Answer {
        QStringList prefix;
        CommandResult result;
    };

    // The first matching answer wins, so a specific prefix has to be added before a shorter one
    // that also covers it. An empty prefix matches any call.
    void answer(QStringList prefix, CommandResult result) { m_answers.append({std::move(prefix), std::move(result)}); }

    // The returned function captures this, so the FakeRunner has to outlive the managers that use
    // it and must not be moved while they run.
    CheckedCommand::Runner runner()
    {
        return [this](const QString& program, const QStringList& arguments) {
            // The lock stays held while the hook runs. It is recursive, so a hook may use calls()
            // on the same thread, but a hook that waits for another thread doing so would
            // deadlock.
            const std::lock_guard guard(m_lock);
            // Recording comes before the hook and the lookup, so calls that fail or have no answer
            // are counted too.
            m_calls.append({program, arguments});
            // The hook runs before the answer is returned, so it sees the state the manager keeps
            // while a command is in progress.
            if (m_hook)
                m_hook(program, arguments);
            for (const Answer& answer : m_answers) {
                // mid() stops at the end of the list, so a call with fewer arguments than the
                // prefix simply does not match. For example, {"print-disabled", "gui/501"} does
                // not match a call for "system".
                if (arguments.mid(0, answer.prefix.size()) == answer.prefix)
                    return answer.result;
            }
            return CommandResult{};
        };
    }
    // Returns a copy taken under the lock, so the caller can index it without holding anything.
    QList<Call> calls() const
    {
        const std::lock_guard guard(m_lock);
        return m_calls;
    }
    // Assigned without the lock, so set it before a manager starts to make calls.
    std::function<void(const QString&, const QStringList&)> m_hook;

private:
    mutable std::recursive_mutex m_lock;
    QList<Answer> m_answers;
    QList<Call> m_calls;
};

// Values are passed on by position, so their order has to follow StartupItem. The hidden flag
// defaults to false, and tests name it where it matters.
StartupItem item(Kind kind, QString identifier, QString name, QString path, bool enabled, bool hidden = false)
{
    return {kind, std::move(identifier), std::move(name), std::move(path), enabled, hidden};
}

const QString launchctl = QStringLiteral("/bin/launchctl");
const QString osascript = QStringLiteral("/usr/bin/osascript");

// The body is inserted as it is, so a test that needs &, < or > inside a value has to escape it
// for XML itself.
QString plist(const QString& body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>%1</dict></plist>\n")
        .arg(body);
}

// GoogleTest builds a new fixture for each test, so the folder, the recorded calls and the log do
// not leak from one test to the next.
struct MacFixture : ::testing::Test {
    TestFolder folder;
    FakeRunner fake;
    DiagnosticsLog log{DiagnosticsLog::sharedCapacity, LogLevel::debug, false};
    // Members are initialised in declaration order, so folder has to stay above this line.
    QString remembered = folder.file(QStringLiteral("data/Velmora/disabled-login-items.json"));

    // Starts from the macOS layout under the temporary home, then points the two system-wide
    // folders into the temporary folder as well, so the real ones are not scanned. The user number
    // 501 is what turns up as "gui/501" in the launchctl calls.
    StartupManager manager()
    {
        StartupManager::Locations locations = StartupManager::Locations::macOS(folder.home());
        locations.globalAgentsFolder = folder.file(QStringLiteral("Library/LaunchAgents"));
        locations.daemonsFolder = folder.file(QStringLiteral("Library/LaunchDaemons"));
        return StartupManager(locations, 501, fake.runner(), remembered, nullptr, log);
    }
    // The path is relative to the temporary folder: "home/Library/LaunchAgents" holds user agents,
    // while "Library/LaunchAgents" and "Library/LaunchDaemons" hold the system-wide ones.
    void agent(const QString& relative, const QString& body)
    {
        folder.write(relative, plist(body).toUtf8());
    }
    // Reads the file through a new object, so tests check what was saved and not what a manager
    // still holds in memory.
    QList<DisabledLoginItems::Entry> rememberedEntries() const { return DisabledLoginItems(remembered).read(); }
    QList<LogEntry> entries() const { return log.entries(); }
};

} // namespace

namespace velmora {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to live in the namespace of its
// argument. In the unnamed namespace above it would not be found, and a failed comparison would
// print raw bytes.
void PrintTo(const StartupItem& item, std::ostream* out)
{
    *out << item.id().toStdString() << " \"" << item.name.toStdString() << "\" " << item.path.toStdString()
         << (item.isEnabled ? " on" : " off") << (item.startsHidden ? " hidden" : "");
}
void PrintTo(const StartupError& error, std::ostream* out)
{
    *out << error.what();
}
} // namespace velmora

// Both wordings are accepted, with spaces around the arrow ignored. Lines with an empty label, no
// arrow or an unknown word are dropped, and words are case-sensitive, so "Disabled" does not
// count. For a repeated label the last line wins: net.sample.b is first enabled, then disabled,
// and ends up as true.
TEST(StartupParsers, DisabledListingMixesOldAndNewWords)
{
    const QString output = QStringLiteral("disabled services = {\n"
                                          "\t\"net.sample.sync\" => disabled\n"
                                          "\t\"net.sample.b\" => enabled\n"
                                          "\t  \"org.new.one\"  =>  true \n"
                                          "\t\"org.new.two\" => false\n"
                                          "\t\"odd.word\" => Disabled\n"
                                          "\t\"\" => true\n"
                                          "no arrow here\n"
                                          "\t\"net.sample.b\" => disabled\n"
                                          "}\n");
    // The value true means disabled, the reverse of StartupItem::isEnabled.
    const QHash<QString, bool> expected = {{QStringLiteral("net.sample.sync"), true},
                                           {QStringLiteral("net.sample.b"), true},
                                           {QStringLiteral("org.new.one"), true},
                                           {QStringLiteral("org.new.two"), false}};
    EXPECT_EQ(StartupManager::parseDisabled(output), expected);
}

// A row counts when it has three tab-separated fields and a name, which leaves Mail and " Spaced "
// out of the six lines.
TEST(StartupParsers, LoginItemsNeedExactlyThreeFields)
{
    const QString output = QStringLiteral("Mail\t/Applications/Mail.app\tfalse\n"
                                          "Two\tfields\n"
                                          "Four\ta\tb\tc\n"
                                          "\t/Applications/None.app\ttrue\n"
                                          " Spaced \t/Applications/S.app\ttrue\n"
                                          "\n");
    const QList<StartupItem> items = StartupManager::parseLoginItems(output);
    ASSERT_EQ(items.size(), 2);
    // The name doubles as the identifier and keeps its outer spaces, because the delete script
    // later looks the item up by that exact name. A listed item is on, and the third field becomes
    // startsHidden.
    EXPECT_EQ(items[0], item(Kind::loginItem, "Mail", "Mail", "/Applications/Mail.app", true, false));
    EXPECT_EQ(items[1], item(Kind::loginItem, " Spaced ", " Spaced ", "/Applications/S.app", true, true));
    EXPECT_EQ(items[0].id(), QStringLiteral("loginItem:Mail"));
}

// A label may be 1 to 200 characters long, so 200 passes and 201 fails. Letters of any script,
// dots, dashes and underscores appear among the accepted ones. The slash matters because the label
// is appended to a launchctl target: "net/sample" would turn "gui/501/..." into a different path.
// The Apple prefix is compared with case.
TEST(StartupParsers, LabelRule)
{
    const struct {
        const char* name;
        QString label;
        bool allowed;
    } cases[] = {
        {"plain", QStringLiteral("net.sample.sync"), true},
        {"underscore and dash", QStringLiteral("a_b-c.d"), true},
        {"letters of other scripts", QStringLiteral("орг.пример"), true},
        {"200 letters", QString(200, u'a'), true},
        {"201 letters", QString(201, u'a'), false},
        {"empty", QString(), false},
        {"apple", QStringLiteral("com.apple.Finder"), false},
        {"apple in other case", QStringLiteral("Com.apple.x"), true},
        {"space", QStringLiteral("net.sample sync"), false},
        {"slash", QStringLiteral("net/sample"), false},
        {"at", QStringLiteral("getty@.service"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StartupManager::isChangeableLabel(c.label), c.allowed);
    }
}

// The first path component ending in ".app" gives the name, so an app nested in another shows the
// outer one. Otherwise the label loses its first part and the rest is joined with spaces.
TEST(StartupParsers, DisplayName)
{
    EXPECT_EQ(StartupManager::displayName("net.sample.sync.agent", QStringLiteral("/Applications/Sync Tool.app/Contents/MacOS/agent")),
              QStringLiteral("Sync Tool"));
    EXPECT_EQ(StartupManager::displayName("x", QStringLiteral("/Applications/Outer.app/Contents/Inner.app/x")),
              QStringLiteral("Outer"));
    EXPECT_EQ(StartupManager::displayName("net.sample.sync.agent", QStringLiteral("/usr/local/bin/agent")),
              QStringLiteral("sample sync agent"));
    EXPECT_EQ(StartupManager::displayName("net.sample.sync.agent", std::nullopt), QStringLiteral("sample sync agent"));
    // A label of two parts stays whole, where dropping the first would leave just "tool".
    EXPECT_EQ(StartupManager::displayName("local.tool", std::nullopt), QStringLiteral("local.tool"));
    // The ".app" ending is matched with case, so this path falls back to the label.
    EXPECT_EQ(StartupManager::displayName("x", QStringLiteral("/Applications/lower.APP/x")), QStringLiteral("x"));
}

// Being enabled outranks the name: "Alpha" would come first by name but is off, so it goes last.
TEST(StartupParsers, SortEnabledFirstThenNameIgnoringCase)
{
    QList<StartupItem> items = {item(Kind::userAgent, "b", "beta", "", true),
                                item(Kind::userAgent, "a", "Alpha", "", false),
                                item(Kind::loginItem, "t", "alpha tool", "", true)};
    StartupManager::sortItems(items);
    QStringList names;
    for (const StartupItem& i : items)
        names.append(i.name);
    EXPECT_EQ(names, (QStringList{"alpha tool", "beta", "Alpha"}));
}

TEST(StartupParsers, UnitFilesOfSystemd252)
{
    // Captured from systemd 252 (UNIT FILE, STATE, PRESET), every state word.
    const QString output = QStringLiteral("a.service                      enabled         enabled\n"
                                          "b.service                      enabled-runtime enabled\n"
                                          "c.service                      linked          enabled\n"
                                          "d.service                      disabled        enabled\n"
                                          "e.service                      masked          enabled\n"
                                          "f.service                      static          -\n"
                                          "g@.service                     indirect        enabled\n"
                                          "h.service                      generated       -\n"
                                          "i.service                      transient       -\n"
                                          "j.service                      alias           -\n"
                                          "k.service                      bad             enabled\n"
                                          "l.service                      linked-runtime  enabled\n"
                                          "m.service                      masked-runtime  enabled\n"
                                          "lonely\n");
    // The second column is kept as the state. "lonely" has no second column and is dropped, which
    // leaves 13 of the 14 lines.
    const QHash<QString, QString> states = StartupManager::parseUnitFiles(output);
    EXPECT_EQ(states.size(), 13);
    // An empty optional means the state is neither on nor off. The runtime variants differ here:
    // enabled-runtime counts as on, while linked-runtime and masked-runtime have no answer.
    const struct {
        const char* unit;
        std::optional<bool> on;
    } expected[] = {{"a.service", true},       {"b.service", true},          {"c.service", true},
                    {"d.service", false},      {"e.service", false},         {"f.service", std::nullopt},
                    {"g@.service", std::nullopt}, {"h.service", std::nullopt}, {"i.service", std::nullopt},
                    {"j.service", std::nullopt}, {"k.service", std::nullopt}, {"l.service", std::nullopt},
                    {"m.service", std::nullopt}};
    // value() gives an empty string for a unit that was not parsed, so the size check above is
    // needed to show that the rows with no answer were really read.
    for (const auto& e : expected) {
        SCOPED_TRACE(e.unit);
        EXPECT_EQ(StartupManager::isOnState(states.value(QString::fromLatin1(e.unit))), e.on);
    }
}

TEST_F(MacFixture, ScanListsAgentsDaemonsAndLoginItems)
{
    // Two conflicts in one file: launchctl reports this agent as enabled, which beats the Disabled
    // key, and Program beats ProgramArguments, so the name is "Sync" and not "Other".
    agent("home/Library/LaunchAgents/net.sample.sync.plist",
          "<key>Label</key><string>net.sample.sync</string><key>Disabled</key><true/>"
          "<key>Program</key><string>/Applications/Sync.app/Contents/MacOS/s</string>"
          "<key>ProgramArguments</key><array><string>/Applications/Other.app/x</string></array>");
    // Without a Label the file name supplies it, and an empty argument list counts as no program,
    // so the name becomes "sample tool".
    agent("home/Library/LaunchAgents/net.sample.tool.plist",
          "<key>ProgramArguments</key><array></array>");
    // This label and the one with a space break the label rule, so both agents are left out of the
    // report.
    agent("home/Library/LaunchAgents/com.apple.thing.plist", "<key>Label</key><string>com.apple.thing</string>");
    agent("home/Library/LaunchAgents/spaced.plist", "<key>Label</key><string>net.has space</string>");
    // A file that cannot be parsed is still listed under its file name, while a file without the
    // .plist ending is ignored.
    folder.write("home/Library/LaunchAgents/broken.tool.plist", "not a property list");
    folder.write("home/Library/LaunchAgents/readme.txt", "x");
    agent("Library/LaunchAgents/org.global.helper.plist", "<key>Label</key><string>org.global.helper</string>");
    agent("Library/LaunchDaemons/org.daemon.one.plist",
          "<key>Label</key><string>org.daemon.one</string><key>ProgramArguments</key>"
          "<array><string>/usr/local/bin/d</string></array>");
    // The second argument separates the user's domain from the system one. "true" means disabled,
    // so org.global.helper is reported as off.
    fake.answer({"print-disabled", "gui/501"}, {0, "\"net.sample.sync\" => enabled\n\"org.global.helper\" => true\n", ""});
    fake.answer({"print-disabled", "system"}, {0, "\"org.daemon.one\" => disabled\n", ""});
    fake.answer({"-e"}, {0, "Mail\t/Applications/Mail.app\tfalse\n", ""});

    const StartupReport report = manager().scan();
    EXPECT_EQ(report.loginItemsProblem, std::nullopt);
    // The four enabled items come first, sorted by name without case: broken.tool, Mail, sample
    // tool, Sync. Agents and daemons carry the path of their plist, not of the program they start.
    const QList<StartupItem> expected = {
        item(Kind::userAgent, "broken.tool", "broken.tool", folder.home() + "/Library/LaunchAgents/broken.tool.plist", true),
        item(Kind::loginItem, "Mail", "Mail", "/Applications/Mail.app", true),
        item(Kind::userAgent, "net.sample.tool", "sample tool", folder.home() + "/Library/LaunchAgents/net.sample.tool.plist", true),
        item(Kind::userAgent, "net.sample.sync", "Sync", folder.home() + "/Library/LaunchAgents/net.sample.sync.plist", true),
        item(Kind::systemDaemon, "org.daemon.one", "daemon one", folder.file("Library/LaunchDaemons/org.daemon.one.plist"), false),
        item(Kind::globalAgent, "org.global.helper", "global helper", folder.file("Library/LaunchAgents/org.global.helper.plist"), false),
    };
    EXPECT_EQ(report.items, expected);
    EXPECT_EQ(report.enabledCount(), 4);
    // Stops the test before the list is indexed out of range. More calls may follow, but the first
    // three have to come in this order.
    ASSERT_GE(fake.calls().size(), 3);
    EXPECT_EQ(fake.calls()[0], (Call{launchctl, {"print-disabled", "gui/501"}}));
    EXPECT_EQ(fake.calls()[1], (Call{launchctl, {"print-disabled", "system"}}));
    EXPECT_EQ(fake.calls()[2].program, osascript);
}

// Nothing is written and no answer is set, so the commands succeed with empty output. That has to
// count as an empty list and not as a problem.
TEST_F(MacFixture, EmptySystem)
{
    const StartupReport report = manager().scan();
    EXPECT_TRUE(report.items.isEmpty());
    EXPECT_EQ(report.enabledCount(), 0);
    EXPECT_EQ(report.loginItemsProblem, std::nullopt);
}

// A failure to read login items is reported beside the items and does not end the scan. The code
// -1743 in the error text is what selects automationDenied.
TEST_F(MacFixture, RefusedAutomationKeepsAgents)
{
    agent("home/Library/LaunchAgents/net.a.b.plist", "<key>Label</key><string>net.a.b</string>");
    fake.answer({"-e"}, {1, "", "execution error: Not authorized to send Apple events to System Events. (-1743)\n"});
    const StartupReport report = manager().scan();
    EXPECT_EQ(report.loginItemsProblem, StartupError::automationDenied());
    ASSERT_EQ(report.items.size(), 1);
    EXPECT_EQ(report.items[0].kind, Kind::userAgent);

    fake.answer({"-e"}, {1, "", "  other failure \n"});
    // A separate runner gives this scan its own answer, since fake still answers "-e" with the
    // refusal. An error without that code keeps its text, trimmed of outer spaces and line breaks.
    FakeRunner other;
    other.answer({"-e"}, {1, "", "  other failure \n"});
    const StartupReport failed = StartupManager(StartupManager::Locations::macOS(folder.home()), 501, other.runner(),
                                                remembered, nullptr, log)
                                     .scan();
    EXPECT_EQ(failed.loginItemsProblem, StartupError::commandFailed("other failure"));
}

// Mail is both remembered and listed by the system, so its entry is out of date and the scan
// removes it from the file. Notes is missing from the system's list, so it stays in the file and
// is shown as off, with its hidden flag kept.
TEST_F(MacFixture, RememberedItemsArePrunedAndListed)
{
    DisabledLoginItems(remembered).save({{"Mail", "/Applications/Mail.app", false}, {"Notes \"x\"", "/Applications/Notes.app", true}});
    fake.answer({"-e"}, {0, "Mail\t/Applications/Mail.app\tfalse\n", ""});
    const StartupReport report = manager().scan();
    ASSERT_EQ(report.items.size(), 2);
    EXPECT_EQ(report.items[0], item(Kind::loginItem, "Mail", "Mail", "/Applications/Mail.app", true));
    EXPECT_EQ(report.items[1], item(Kind::loginItem, "Notes \"x\"", "Notes \"x\"", "/Applications/Notes.app", false, true));
    EXPECT_EQ(rememberedEntries(), (QList<DisabledLoginItems::Entry>{{"Notes \"x\"", "/Applications/Notes.app", true}}));
}

// The text is valid JSON, but its entry holds nothing except a name. The scan then reports no
// login items at all, not even Mail from the system's list, and gives the reason in
// loginItemsProblem.
TEST_F(MacFixture, DamagedRememberedFileHidesLoginItems)
{
    folder.write("data/Velmora/disabled-login-items.json", "[{\"name\":\"x\"}]");
    fake.answer({"-e"}, {0, "Mail\t/Applications/Mail.app\tfalse\n", ""});
    const StartupReport report = manager().scan();
    EXPECT_TRUE(report.items.isEmpty());
    ASSERT_TRUE(report.loginItemsProblem.has_value());
    EXPECT_EQ(report.loginItemsProblem->kind(), StartupError::Kind::commandFailed);
}

// Switching off runs disable and then bootout; switching on runs enable and then bootstrap.
// Bootout names the service by label, while bootstrap takes the domain and the plist path. A
// global agent is switched in the user's domain too, and success logs nothing.
TEST_F(MacFixture, AgentSwitchingRunsBothSteps)
{
    const StartupItem sync = item(Kind::userAgent, "net.sample.sync", "Sync", "/p/net.sample.sync.plist", true);
    const StartupItem global = item(Kind::globalAgent, "net.sample.sync", "Sync", "/Library/LaunchAgents/n.plist", false);
    manager().setEnabled(sync, false);
    manager().setEnabled(global, true);
    const QList<Call> expected = {{launchctl, {"disable", "gui/501/net.sample.sync"}},
                                  {launchctl, {"bootout", "gui/501/net.sample.sync"}},
                                  {launchctl, {"enable", "gui/501/net.sample.sync"}},
                                  {launchctl, {"bootstrap", "gui/501", "/Library/LaunchAgents/n.plist"}}};
    EXPECT_EQ(fake.calls(), expected);
    EXPECT_TRUE(entries().isEmpty());
}

// Once disable has succeeded, the change holds from the next login, so a failed bootout raises no
// error and is logged as information with its status.
TEST_F(MacFixture, SecondStepFailingStillCounts)
{
    fake.answer({"bootout"}, {5, "", "Boot-out failed: 5: Input/output error"});
    manager().setEnabled(item(Kind::userAgent, "net.a.b", "b", "/p", true), false);
    ASSERT_EQ(entries().size(), 1);
    EXPECT_EQ(entries()[0].level, LogLevel::info);
    EXPECT_EQ(entries()[0].category, QStringLiteral("startup"));
    EXPECT_EQ(entries()[0].message, QStringLiteral("launchctl applies the change from the next login (status 5)"));
}

// With disable refused nothing has changed, so bootout must not run and the caller gets the
// trimmed error text.
TEST_F(MacFixture, FirstStepFailingStopsThere)
{
    fake.answer({"disable"}, {1, "", "  Could not find service \n"});
    try {
        manager().setEnabled(item(Kind::userAgent, "net.a.b", "b", "/p", true), false);
        // FAIL() returns from the test, so this line is reached when setEnabled() did not throw.
        // Catching by hand lets the test compare the error itself and not just its type.
        FAIL() << "no error";
    } catch (const StartupError& error) {
        EXPECT_EQ(error, StartupError::commandFailed("Could not find service"));
    }
    EXPECT_EQ(fake.calls().size(), 1);
}

TEST_F(MacFixture, RefusedItemsRunNothing)
{
    // Daemons and labels that break the label rule are refused. The login items are being switched
    // on, which needs an absolute path to an existing folder ending in ".app": the rows give a
    // relative path, a missing one, a plain file and a folder without the ending.
    const StartupItem refused[] = {
        item(Kind::systemDaemon, "org.daemon.one", "d", "/p", true),
        item(Kind::userAgent, "com.apple.Finder", "f", "/p", true),
        item(Kind::globalAgent, "net.has space", "s", "/p", true),
        item(Kind::loginItem, "Tool", "Tool", "relative/Tool.app", false),
        item(Kind::loginItem, "Tool", "Tool", folder.file("missing/Tool.app"), false),
        item(Kind::loginItem, "Tool", "Tool", folder.write("Tool.app", "a file"), false),
        item(Kind::loginItem, "Tool", "Tool", folder.mkdir("bin/tool"), false),
    };
    for (const StartupItem& i : refused) {
        SCOPED_TRACE(i.path.toStdString() + " " + i.identifier.toStdString());
        try {
            manager().setEnabled(i, !i.isEnabled);
            FAIL() << "no error";
        } catch (const StartupError& error) {
            EXPECT_EQ(error, StartupError::notAllowed());
        }
    }
    // The check has to come before the first command, so a refused item leaves no half-made
    // change.
    EXPECT_TRUE(fake.calls().isEmpty());
}

TEST_F(MacFixture, LoginItemOffAndOnKeepsQuotesAndBackslashes)
{
    const QString name = QStringLiteral("My \"Quoted\" \\ App");
    const QString app = folder.mkdir("Applications/My App.app");
    manager().setEnabled(item(Kind::loginItem, name, name, app, true, true), false);
    ASSERT_EQ(fake.calls().size(), 1);
    EXPECT_EQ(fake.calls()[0].program, osascript);
    // The name travels as an argument after the script and not inside its text, so quotes and
    // backslashes need no escaping and cannot alter the script.
    EXPECT_EQ(fake.calls()[0].arguments,
              (QStringList{"-e",
                           "on run argv\n    tell application \"System Events\" to delete login item (item 1 of argv)\nend run",
                           name}));
    EXPECT_EQ(rememberedEntries(), (QList<DisabledLoginItems::Entry>{{name, app, true}}));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(remembered).constData(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: the owner may read and write,
    // others have no access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Turning it off again replaces the entry instead of adding one.
    manager().setEnabled(item(Kind::loginItem, name, name, app, true, false), false);
    EXPECT_EQ(rememberedEntries(), (QList<DisabledLoginItems::Entry>{{name, app, false}}));

    // Switching on takes the path from the item and passes the hidden flag as text, which the
    // script compares with "true" to get a boolean.
    manager().setEnabled(item(Kind::loginItem, name, name, app, false, true), true);
    ASSERT_EQ(fake.calls().size(), 3);
    EXPECT_EQ(fake.calls()[2].arguments,
              (QStringList{"-e",
                           "on run argv\n    tell application \"System Events\" to make login item at end with "
                           "properties {path:(item 1 of argv), hidden:((item 2 of argv) is \"true\")}\nend run",
                           app, "true"}));
    EXPECT_TRUE(rememberedEntries().isEmpty());
    // Removing the last entry leaves a file with an empty array and does not delete the file.
    EXPECT_EQ(test::contents(remembered), QByteArray("[]"));
}

// The entry is saved before the delete script runs, so a refused delete has to put the earlier
// content back. The unrelated "Other" entry shows that the file is restored and not just emptied.
TEST_F(MacFixture, RefusedDeleteRestoresTheFile)
{
    const QList<DisabledLoginItems::Entry> before = {{"Other", "/Applications/Other.app", false}};
    DisabledLoginItems(remembered).save(before);
    fake.answer({"-e"}, {1, "", "System Events got an error: (-1743)"});
    try {
        manager().setEnabled(item(Kind::loginItem, "Mail", "Mail", "/Applications/Mail.app", true), false);
        FAIL() << "no error";
    } catch (const StartupError& error) {
        EXPECT_EQ(error, StartupError::automationDenied());
    }
    EXPECT_EQ(rememberedEntries(), before);
}

// Here the order is reversed: the entry is removed after the script succeeds. Removing it first
// would lose the item on failure, as it would be neither in the system's list nor in the file. The
// app folder has to exist, or the item would be refused before the script runs.
TEST_F(MacFixture, FailedCreateLeavesTheFile)
{
    const QString app = folder.mkdir("Applications/Mail.app");
    const QList<DisabledLoginItems::Entry> before = {{"Mail", app, false}};
    DisabledLoginItems(remembered).save(before);
    fake.answer({"-e"}, {1, "", "boom"});
    EXPECT_THROW(manager().setEnabled(item(Kind::loginItem, "Mail", "Mail", app, false), true), StartupError);
    EXPECT_EQ(rememberedEntries(), before);
}

TEST_F(MacFixture, ScanAndChangeHoldTheFilesLock)
{
    // A scan's prune between "remember X" and "delete login item X" would
    // lose X: the change holds the file's lock through its delete, and the
    // scan holds it from its listing through its prune.
    const DisabledLoginItems file(remembered);
    // The probe needs its own thread, because try_lock() on the thread that already holds the lock
    // would not give a usable answer. It also relies on separate DisabledLoginItems objects for
    // one path sharing a lock.
    const auto heldElsewhere = [&] {
        bool held = false;
        std::thread probe([&] {
            // A lock that was obtained has to be released on this same thread, or the manager
            // would block on it later.
            held = !file.lock().try_lock();
            if (!held)
                file.lock().unlock();
        });
        // Joining before held is read makes the probe's write visible and avoids a data race.
        probe.join();
        return held;
    };
    QStringList heldDuring;
    fake.m_hook = [&](const QString& program, const QStringList& arguments) {
        // The second argument is the script text, and its first line tells the two calls apart:
        // the delete starts with "on run argv", the listing with "tell application". A call made
        // without the lock adds nothing, so it would be missing from the list below.
        if (program == osascript && heldElsewhere())
            heldDuring.append(arguments[1].section(u'\n', 0, 0));
    };
    // One answer serves both scripts: the delete succeeds through its status 0, and the later
    // listing reads the Mail row.
    fake.answer({"-e"}, {0, "Mail\t/Applications/Mail.app\tfalse\n", ""});
    manager().setEnabled(item(Kind::loginItem, "Mail", "Mail", "/Applications/Mail.app", true), false);
    EXPECT_EQ(rememberedEntries().size(), 1);
    manager().scan();
    EXPECT_EQ(heldDuring, (QStringList{"on run argv", "tell application \"System Events\""}));
    // The login item exists again, so the scan dropped the entry.
    EXPECT_TRUE(rememberedEntries().isEmpty());
    // The lock has to be free again once both calls have returned.
    EXPECT_FALSE(heldElsewhere());
}
