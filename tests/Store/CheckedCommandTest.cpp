/*
 * Runs small shell scripts through CheckedCommand::run and compares the whole CommandResult: exit
 * status, decoded output and decoded error output. Each test writes its scripts into a TestFolder
 * of its own, so no files are shared between tests. A program that cannot start is reported
 * through the same type, told apart by status -1 and by a localised reason in place of error
 * output.
 */
#include "Store/CheckedCommand.h"
#include "Store/FailureReason.h"

#include "Platform/PlatformError.h"
#include "Store/Localization.h"
#include "Support/TestEnv.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace velmora;
using velmora::test::TestFolder;

namespace {

// Builds the expected text from a localised template, so callers pass a reason that is already
// localised.
QString startFailure(const QString& program, const QString& reason)
{
    return L("Could not start %@: %@", {program, reason});
}

} // namespace

TEST(CheckedCommand, ReportsStatusAndBothStreams)
{
    TestFolder folder;
    struct Case {
        const char* name;
        QByteArray script;
        CommandResult expected;
    };
    // Bytes FF and C0 (octal 377 and 300) cannot occur in UTF-8, so each becomes one U+FFFD. D0 94
    // (octal 320 224) is the two-byte form of U+0414 and must survive.
    const Case cases[] = {
        {"silent success", "exit 0\n", {0, "", ""}},
        {"failure with output on both streams", "echo out; echo err >&2; exit 3\n", {3, "out\n", "err\n"}},
        {"invalid UTF-8 is replaced", "printf 'a\\377b\\n'; printf '\\300\\n' >&2\n",
         {0, QStringLiteral("a\uFFFDb\n"), QStringLiteral("\uFFFD\n")}},
        {"valid UTF-8 kept", "printf '\\320\\224\\n'\n", {0, QStringLiteral("\u0414\n"), ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = folder.writeScript(QStringLiteral("script.sh"), c.script);
        EXPECT_EQ(CheckedCommand::run(script, {}), c.expected);
    }
}

TEST(CheckedCommand, PassesArgumentsVerbatimWithoutAShell)
{
    TestFolder folder;
    // Each argument gets brackets of its own, so one that was split, expanded or dropped shows;
    // the empty one must still print [].
    const QString script =
        folder.writeScript(QStringLiteral("args.sh"), "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
    const QStringList arguments {"a b", "$HOME", "*", "", "'quoted'", "x; echo injected"};
    const CommandResult result = CheckedCommand::run(script, arguments);
    EXPECT_EQ(result, (CommandResult {0, "[a b]\n[$HOME]\n[*]\n[]\n['quoted']\n[x; echo injected]\n", ""}));
}

TEST(CheckedCommand, DrainsAMegabyteOfErrorOutputWhileWaitingForOutput)
{
    TestFolder folder;
    // One MiB is more than a pipe holds by default, so reading standard output to its end first
    // would leave the script blocked on standard error.
    const QString script = folder.writeScript(QStringLiteral("stderr.sh"),
                                              "head -c 1048576 /dev/zero | tr '\\0' e >&2\n");
    const CommandResult result = CheckedCommand::run(script, {});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, QString());
    EXPECT_EQ(result.errorOutput, QString(1048576, u'e'));
}

TEST(CheckedCommand, ProgramsThatCannotStartGiveStatusMinusOneAndTheReason)
{
    TestFolder folder;
    const QString missing = folder.file(QStringLiteral("no-such-program"));
    const QString notExecutable = folder.write(QStringLiteral("plain.txt"), "echo hi\n");
    const QString script = folder.writeScript(QStringLiteral("ok.sh"), "echo ran\n");
    struct Case {
        const char* name;
        QString program;
        QStringList arguments;
        QString reason;
    };
    // The last case uses a script that can run, so only the argument can cause the refusal.
    const Case cases[] = {
        {"missing program", missing, {}, reasonText(reasonOfErrno(ENOENT))},
        {"not executable", notExecutable, {}, reasonText(reasonOfErrno(EACCES))},
        {"relative path is never looked up", QStringLiteral("sh"), {}, L("the program path is not absolute")},
        {"NUL inside an argument", script, {QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
         L("an argument contains a NUL character")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckedCommand::run(c.program, c.arguments), (CommandResult {-1, "", startFailure(c.program, c.reason)}));
    }
}
