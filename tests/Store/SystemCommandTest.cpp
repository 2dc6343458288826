/*
 * Runs small scripts through SystemCommand::run and checks what text comes back, or that no value
 * comes back when the program cannot start.
 */
#include "Store/SystemCommand.h"

#include "Support/TestEnv.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestFolder;

TEST(SystemCommand, GivesStandardOutputOnly)
{
    TestFolder folder;
    struct Case {
        const char* name;
        QByteArray script;
        QStringList arguments;
        double timeout;
        QString expected;
    };
    // The byte \377 is never valid in UTF-8 and becomes U+FFFD. The last script would sleep for 30
    // seconds but gets 1, and what it printed before that is kept.
    const Case cases[] = {
        {"nothing printed", "exit 0\n", {}, 10, ""},
        {"error output and status ignored", "echo out; echo err >&2; exit 4\n", {}, 10, "out\n"},
        {"arguments as given", "printf '%s|' \"$@\"\n", {"a b", "*"}, 10, "a b|*|"},
        {"invalid UTF-8 replaced", "printf 'x\\377'\n", {}, 10, QStringLiteral("x\uFFFD")},
        {"partial output at the time-out", "echo first; sleep 30; echo never\n", {}, 1, "first\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = folder.writeScript(QStringLiteral("script.sh"), c.script);
        // Compared as an optional, so empty output stays distinct from no value.
        EXPECT_EQ(SystemCommand::run(script, c.arguments, c.timeout), std::optional<QString>(c.expected));
    }
}

TEST(SystemCommand, GivesNoValueWhenTheProgramCannotStart)
{
    TestFolder folder;
    EXPECT_EQ(SystemCommand::run(folder.file(QStringLiteral("missing")), {}, 1), std::nullopt);
    // A bare name gives no value either: the program has to be given by its path.
    EXPECT_EQ(SystemCommand::run(QStringLiteral("true"), {}, 1), std::nullopt);
}
