/*
 * Checks the texts of tool errors in English and Bulgarian, and when two errors are equal. One
 * table pairs an error of each kind with its English text, and both language tests walk through
 * it. The loaded language is shared by the whole process, so a test that changes it has to put
 * English back.
 */
#include "Store/Localization.h"
#include "Store/ToolError.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct Case {
    const char* name;
    ToolError error;
    QString expected;
};

// The expected texts are fixed English, whatever language is loaded. A kind whose text depends on
// its payload needs a row for each form, as pathNotAuthorized has with and without roots.
QList<Case> allErrorCases()
{
    return {
        {"invalidArguments", ToolError::invalidArguments("path must not be empty"),
         "Invalid arguments: path must not be empty"},
        {"pathNotAuthorized without roots", ToolError::pathNotAuthorized("/etc/passwd", {}),
         "Access to /etc/passwd is not authorized. Authorized directories: (none)."},
        {"pathNotAuthorized with two roots", ToolError::pathNotAuthorized("/etc", {"/home/a", "/media/b"}),
         "Access to /etc is not authorized. Authorized directories: /home/a, /media/b."},
        {"notFound", ToolError::notFound("/x/a.txt"), "No such file or directory: /x/a.txt"},
        {"notADirectory", ToolError::notADirectory("/x/a.txt"), "Not a directory: /x/a.txt"},
        {"isADirectory", ToolError::isADirectory("/x"), "Is a directory, not a file: /x"},
        {"permissionDenied", ToolError::permissionDenied("/x"), "Permission denied by the system: /x"},
        {"fileTooLarge", ToolError::fileTooLarge("/x/big.bin", 1234567, 1000000),
         "File /x/big.bin is 1234567 bytes, which exceeds the 1000000-byte limit."},
        {"unsupportedEncoding", ToolError::unsupportedEncoding("/x/b.bin"),
         "/x/b.bin is not a UTF-8/UTF-16 text file (binary or unsupported encoding)."},
        {"alreadyExists", ToolError::alreadyExists("/x/a.txt"), "/x/a.txt already exists. It was not changed."},
        {"ioError", ToolError::ioError("No space left on device"), "File system error: No space left on device"},
        {"noAuthorizedDirectories", ToolError::noAuthorizedDirectories(),
         "No directories are authorized. Add one in Settings › Folders first."},
        {"cancelled", ToolError::cancelled(), "The operation was cancelled before it ran."},
    };
}

} // namespace

TEST(ToolError, TextsOfEveryCase)
{
    for (const Case& c : allErrorCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error.errorDescription(), c.expected);
        // what() has to give the same text as UTF-8 bytes, which matters for the › in the
        // noAuthorizedDirectories text.
        EXPECT_STREQ(c.error.what(), c.expected.toUtf8().constData());
    }
}

TEST(ToolError, PlaceholderTextInPayloadIsNotRescanned)
{
    // The path itself contains %@ and %%. Both have to come out unchanged, so inserted text must
    // not be treated as a format again.
    EXPECT_EQ(ToolError::notFound("/x/%@ 100%%").errorDescription(), QStringLiteral("No such file or directory: /x/%@ 100%%"));
}

TEST(ToolError, EveryTextHasABulgarianTranslation)
{
    Localization::loadLanguage(QStringLiteral("bg"));
    for (const Case& c : allErrorCases()) {
        SCOPED_TRACE(c.name);
        // Compares with the English text, so a translation that is missing and falls back to
        // English fails here.
        EXPECT_NE(c.error.errorDescription(), c.expected);
    }
    // The word for an empty list of folders is a text of its own and has to be translated along
    // with the sentence.
    EXPECT_EQ(ToolError::pathNotAuthorized("/etc", {}).errorDescription(),
              QStringLiteral("Достъпът до /etc не е разрешен. Разрешени папки: (няма)."));
    // Reached even after failed checks, since the EXPECT macros do not leave the test. Without it
    // later tests in this process would see Bulgarian texts.
    Localization::loadLanguage(QStringLiteral("en"));
}

TEST(ToolError, EqualityComparesCaseAndPayload)
{
    EXPECT_EQ(ToolError::notFound("/a"), ToolError::notFound("/a"));
    EXPECT_NE(ToolError::notFound("/a"), ToolError::notFound("/b"));
    EXPECT_NE(ToolError::notFound("/a"), ToolError::notADirectory("/a"));
    // The same path with another list of roots is a different error: every part of the payload
    // counts, not just the first.
    EXPECT_NE(ToolError::pathNotAuthorized("/a", {"/r"}), ToolError::pathNotAuthorized("/a", {}));
    EXPECT_NE(ToolError::fileTooLarge("/a", 2, 1), ToolError::fileTooLarge("/a", 3, 1));
    EXPECT_EQ(ToolError::cancelled().kind(), ToolError::Kind::cancelled);
}
