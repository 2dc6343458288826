#include "Store/Redactor.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(Redactor, MasksCredentials)
{
    const QString github36 = QStringLiteral("ghp_") + QString(36, u'a');
    struct Case {
        const char* name;
        QString input;
        QString expected;
    };
    const Case cases[] = {
        {"secret API key keeps its code", "key sk-abcdefghijkl0123 end", "key sk-[REDACTED] end"},
        {"publishable and restricted keys", "pk-ABCDEFGHIJKL rk-abc_def-ghi-jk", "pk-[REDACTED] rk-[REDACTED]"},
        {"API key shorter than 12 stays", "sk-abcdefghijk", "sk-abcdefghijk"},
        {"API key inside a word stays", "ask-abcdefghijklmnop", "ask-abcdefghijklmnop"},
        {"API key code is case-sensitive", "SK-abcdefghijklmnop", "SK-abcdefghijklmnop"},
        {"bearer credential", "Authorization: Bearer abc.def-ghi", "Authorization: Bearer [REDACTED]"},
        {"bearer in any case", "BEARER abcdefgh", "Bearer [REDACTED]"},
        {"bearer shorter than 8 stays", "Bearer abc1234", "Bearer abc1234"},
        {"password with equals", "password=hunter2", "password=[REDACTED]"},
        {"password with colon and blanks", "Password : hunter2 next", "Password : [REDACTED] next"},
        {"quoted JSON pair", R"({"password": "hunter2"})", R"({"password": "[REDACTED]"})"},
        {"single quotes and upper case", "PASSWD = 'abc'", "PASSWD = '[REDACTED]'"},
        {"api key spellings", "api_key=A apikey:B api-key = C", "api_key=[REDACTED] apikey:[REDACTED] api-key = [REDACTED]"},
        {"access token and secret", "access_token=x,secret=y", "access_token=[REDACTED],secret=[REDACTED]"},
        {"value ends at a closing brace", "{token:abc}", "{token:[REDACTED]}"},
        {"name without separator stays", "passwordless login", "passwordless login"},
        {"GitHub token", "use " + github36 + " now", "use [REDACTED_GITHUB_TOKEN] now"},
        {"GitHub refresh token", "ghr_" + QString(20, u'Z'), "[REDACTED_GITHUB_TOKEN]"},
        {"GitHub token shorter than 20 stays", "gho_" + QString(19, u'x'), "gho_" + QString(19, u'x')},
        {"unknown GitHub kind stays", "ghx_" + QString(30, u'x'), "ghx_" + QString(30, u'x')},
        {"AWS access key", "id AKIAIOSFODNN7EXAMPLE.", "id [REDACTED_AWS_KEY]."},
        {"AWS key must be a whole word", "AKIAIOSFODNN7EXAMPLEX", "AKIAIOSFODNN7EXAMPLEX"},
        {"AWS key is case-sensitive", "akiaiosfodnn7example", "akiaiosfodnn7example"},
        {"rules apply one after the other", "token=" + github36, "token=[REDACTED]"},
        {"plain text stays", "Moved 3 files to ~/Documents", "Moved 3 files to ~/Documents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Redactor::redact(c.input), c.expected);
    }
}

TEST(Redactor, TruncatesByUserPerceivedCharacters)
{
    const QString note = QStringLiteral("… [truncated, ");
    // "e" with a combining accent is one character in two UTF-16 units; a
    // flag is one character in four.
    const QString accented = QStringLiteral("e\u0301");
    const QString flag = QStringLiteral("\U0001F1E7\U0001F1EC");
    struct Case {
        const char* name;
        QString input;
        int maxLength;
        QString expected;
    };
    const Case cases[] = {
        {"700 letters", QString(700, u'a'), 600, QString(600, u'a') + note + "700 chars total]"},
        {"exactly 600 letters", QString(600, u'a'), 600, QString(600, u'a')},
        {"600 accented letters stay", accented.repeated(600), 600, accented.repeated(600)},
        {"601 accented letters", accented.repeated(601), 600, accented.repeated(600) + note + "601 chars total]"},
        {"flags are never split", flag.repeated(5), 3, flag.repeated(3) + note + "5 chars total]"},
        {"empty text", QString(), 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Redactor::truncate(c.input, c.maxLength), c.expected);
    }
}

TEST(Redactor, RedactMasksBeforeCutting)
{
    const QString text = QStringLiteral("password=") + QString(700, u'x') + QStringLiteral(" tail");
    EXPECT_EQ(Redactor::redact(text, 24), QStringLiteral("password=[REDACTED] tail"));
    EXPECT_EQ(Redactor::redact(QString(30, u'b'), 10), QString(10, u'b') + QStringLiteral("… [truncated, 30 chars total]"));
}

TEST(Redactor, DescribesSizeWithoutContent)
{
    EXPECT_EQ(Redactor::describe(QStringLiteral("he\u0301llo")), QStringLiteral("<5 chars>"));
    EXPECT_EQ(Redactor::describe(QString()), QStringLiteral("<0 chars>"));
}
