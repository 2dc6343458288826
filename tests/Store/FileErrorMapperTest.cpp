/*
 * Checks how FileErrorMapper turns file failures of several kinds into the ToolError shown for a
 * path. Its inputs are errors in the Cocoa and POSIX domains, standard exceptions, exception
 * pointers and bare errno values. Codes with a meaning of their own become specific errors that
 * carry the path, while the rest become an ioError with a short reason in place of the system's
 * text. The last test provokes a real failure on disk to confirm that the mapping fits what the
 * platform layer throws.
 */
#include "Platform/Directories.h"
#include "Platform/PlatformError.h"
#include "Store/FileErrorMapper.h"
#include "Support/TestEnv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

using namespace velmora;

namespace {

const QString kPath = QStringLiteral("/home/anna/Documents/report.pdf");

// The generic description is filled in on purpose: no expected result contains it, so a mapper
// that passed it on would fail. The optional underlying error plays the part of the cause.
PlatformError cocoa(int code, std::shared_ptr<const PlatformError> underlying = nullptr)
{
    return PlatformError(QString::fromLatin1(PlatformError::cocoaErrorDomain), code,
                         QStringLiteral("The operation couldn’t be completed."), std::move(underlying));
}

std::shared_ptr<const PlatformError> posix(int code)
{
    return std::make_shared<PlatformError>(PlatformError::posix(code));
}

} // namespace

TEST(FileErrorMapper, ToolErrorComesBackUnchanged)
{
    EXPECT_EQ(FileErrorMapper::map(ToolError::cancelled(), kPath), ToolError::cancelled());
    // The error keeps its own path "/other"; the path handed to map() does not replace it.
    EXPECT_EQ(FileErrorMapper::map(ToolError::notFound("/other"), kPath), ToolError::notFound("/other"));
}

TEST(FileErrorMapper, MapsFileManagerErrors)
{
    struct Case {
        const char* name;
        PlatformError error;
        ToolError expected;
    };
    // The code itself is tried first, then an underlying POSIX error, and last comes the general
    // reason. So 516 stays "already exists" even over EACCES, while 512 over EACCES becomes
    // "permission denied". An underlying error outside the POSIX domain is not followed: 512 over
    // Cocoa code 4 stays unexpected, though 4 alone means "not found". The last row has code 4 in
    // another domain, so the domain must be checked before the number.
    const Case cases[] = {
        {"no such file", cocoa(4), ToolError::notFound(kPath)},
        {"read: no such file", cocoa(260), ToolError::notFound(kPath)},
        {"read: no permission", cocoa(257), ToolError::permissionDenied(kPath)},
        {"write: no permission", cocoa(513), ToolError::permissionDenied(kPath)},
        {"read: inapplicable encoding", cocoa(261), ToolError::unsupportedEncoding(kPath)},
        {"write: file exists", cocoa(516), ToolError::alreadyExists(kPath)},
        {"known code wins over the underlying error", cocoa(516, posix(EACCES)), ToolError::alreadyExists(kPath)},
        {"other code with underlying EACCES", cocoa(512, posix(EACCES)), ToolError::permissionDenied(kPath)},
        {"other code with underlying ENOSPC", cocoa(640, posix(ENOSPC)), ToolError::ioError("the disk is full")},
        {"other code without underlying error", cocoa(512), ToolError::ioError("an unexpected error")},
        {"other code with a non-POSIX underlying error", cocoa(512, std::make_shared<PlatformError>(cocoa(4))),
         ToolError::ioError("an unexpected error")},
        {"POSIX error of its own", PlatformError::posix(ENOENT), ToolError::notFound(kPath)},
        {"another domain", PlatformError(QStringLiteral("NSURLErrorDomain"), 4, QStringLiteral("Offline")),
         ToolError::ioError("an unexpected error")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileErrorMapper::map(c.error, kPath), c.expected);
    }
    EXPECT_EQ(FileErrorMapper::map(cocoa(516), kPath).errorDescription(),
              kPath + QStringLiteral(" already exists. It was not changed."));
}

TEST(FileErrorMapper, MapsPosixCodes)
{
    struct Case {
        const char* name;
        int code;
        ToolError expected;
    };
    // EPERM and EACCES share one result. Codes that say something about the path carry it, while
    // ENOSPC and EROFS concern the disk and give only a reason.
    const Case cases[] = {
        {"EPERM", EPERM, ToolError::permissionDenied(kPath)},
        {"EACCES", EACCES, ToolError::permissionDenied(kPath)},
        {"ENOENT", ENOENT, ToolError::notFound(kPath)},
        {"EEXIST", EEXIST, ToolError::alreadyExists(kPath)},
        {"ENOTDIR", ENOTDIR, ToolError::notADirectory(kPath)},
        {"EISDIR", EISDIR, ToolError::isADirectory(kPath)},
        // The system's own text is English whatever the interface language:
        // the error carries the reason of its code instead.
        {"ENOSPC gives its reason", ENOSPC, ToolError::ioError("the disk is full")},
        {"EROFS gives its reason", EROFS, ToolError::ioError("the disk is read-only")},
        {"EXDEV has no reason of its own", EXDEV, ToolError::ioError("an unexpected error")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileErrorMapper::mapPOSIX(c.code, kPath), c.expected);
    }
}

TEST(FileErrorMapper, MapsStandardAndUnknownExceptions)
{
    // Both standard categories are read as errno values, so it makes no difference which one the
    // thrower used.
    EXPECT_EQ(FileErrorMapper::map(std::system_error(ENOENT, std::generic_category()), kPath), ToolError::notFound(kPath));
    EXPECT_EQ(FileErrorMapper::map(std::system_error(EACCES, std::system_category()), kPath),
              ToolError::permissionDenied(kPath));
    // The text "boom" must not reach the user, so the general reason stands in for it.
    EXPECT_EQ(FileErrorMapper::map(std::runtime_error("boom"), kPath), ToolError::ioError("an unexpected error"));

    EXPECT_EQ(FileErrorMapper::map(std::make_exception_ptr(PlatformError::posix(EEXIST)), kPath),
              ToolError::alreadyExists(kPath));
    // A thrown int is no std::exception and has neither code nor text to map, so it gets a fixed
    // message.
    EXPECT_EQ(FileErrorMapper::map(std::make_exception_ptr(42), kPath), ToolError::ioError(QStringLiteral("Unknown error")));
    // An empty exception_ptr must not be rethrown, which would be undefined behaviour, so it needs
    // an answer of its own.
    EXPECT_EQ(FileErrorMapper::map(std::exception_ptr(), kPath), ToolError::ioError(QStringLiteral("Unknown error")));
}

TEST(FileErrorMapper, MapsARealSystemFailure)
{
    test::TestFolder folder;
    // A plain file stands where a parent folder is needed, so making a folder below it fails with
    // ENOTDIR for any user, root included.
    const QString file = folder.write(QStringLiteral("plain.txt"), "x");
    const QString below = file + QStringLiteral("/sub");
    try {
        Directories::makePath(below, 0700);
        // Reached only if makePath() does not throw. FAIL() records the failure and leaves the
        // test, so a missing error cannot pass unnoticed.
        FAIL() << "a folder below a file was made";
    } catch (const std::exception& error) {
        // The error arrives as a std::exception reference, so map() has to find the concrete type
        // behind it to get at the code.
        EXPECT_EQ(FileErrorMapper::map(error, below), ToolError::notADirectory(below));
    }
}
