/*
 * Checks how socket, network, errno and exception failures are reduced to a FailureReason and then
 * to a translated sentence for the user. The system's own wording is kept out of that sentence and
 * goes to a diagnostics log when one has been set with setSystemFailureLog(). The language and
 * that log are shared by the whole process, so each test that changes them sets them back.
 */
#include "Platform/PlatformError.h"
#include "Store/DiagnosticsLog.h"
#include "Store/FileErrorMapper.h"
#include "Store/FailureReason.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

using namespace velmora;

// Each kind of system error gives the reason a user is told, whatever the
// library's own wording.
TEST(FailureReason, MapsEachErrorKind)
{
    using S = QAbstractSocket::SocketError;
    using N = QNetworkReply::NetworkError;
    using R = FailureReason;
    // Codes without a reason of their own end as other, as UnknownSocketError does here.
    const std::pair<S, R> sockets[] = {
        {S::ConnectionRefusedError, R::connectionRefused}, {S::HostNotFoundError, R::hostNotFound},
        {S::SocketTimeoutError, R::timedOut},             {S::SslHandshakeFailedError, R::certificateNotTrusted},
        {S::RemoteHostClosedError, R::connectionClosed},  {S::NetworkError, R::hostUnreachable},
        {S::ProxyNotFoundError, R::proxyFailed},          {S::UnknownSocketError, R::other},
    };
    for (const auto& [error, reason] : sockets) {
        SCOPED_TRACE(int(error));
        EXPECT_EQ(reasonOf(error), reason);
    }
    // Unlike the unknown socket error, UnknownNetworkError is reported as an unreachable host.
    // ProtocolFailure is the row that falls through to other.
    const std::pair<N, R> replies[] = {
        {N::ConnectionRefusedError, R::connectionRefused}, {N::HostNotFoundError, R::hostNotFound},
        {N::TimeoutError, R::timedOut},                   {N::SslHandshakeFailedError, R::certificateNotTrusted},
        {N::TemporaryNetworkFailureError, R::noNetwork},  {N::UnknownNetworkError, R::hostUnreachable},
        {N::ProtocolFailure, R::other},
    };
    for (const auto& [error, reason] : replies) {
        SCOPED_TRACE(int(error));
        EXPECT_EQ(reasonOf(error), reason);
    }
    // EXDEV stands for the codes without a reason of their own; the log test below relies on that.
    const std::pair<int, R> codes[] = {
        {ECONNREFUSED, R::connectionRefused}, {ETIMEDOUT, R::timedOut}, {ENETUNREACH, R::noNetwork},
        {EACCES, R::permissionDenied},        {ENOENT, R::notFound},    {ENOSPC, R::diskFull},
        {EROFS, R::readOnly},                 {EBUSY, R::inUse},        {EXDEV, R::other},
    };
    for (const auto& [code, reason] : codes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(reasonOfErrno(code), reason);
    }
}

// A failure caught at a model's boundary shows a translated reason; only the
// project's own errors show their own description.
TEST(FailureReason, DescriptionNeverCarriesTheSystemsText)
{
    // A language other than English makes any untranslated system text stand out in the results.
    Localization::loadLanguage(QStringLiteral("bg"));
    EXPECT_EQ(failureDescription(PlatformError::posix(ENOSPC)), QStringLiteral("дискът е пълен"));
    EXPECT_EQ(failureDescription(std::system_error(EACCES, std::generic_category())), QStringLiteral("отказан достъп"));
    // The domain is not the POSIX one, so code 4 is not read as an errno value, and the error's
    // own text "Offline" is not shown.
    EXPECT_EQ(failureDescription(PlatformError(QStringLiteral("NSURLErrorDomain"), 4, QStringLiteral("Offline"))),
              QStringLiteral("неочаквана грешка"));
    EXPECT_EQ(failureDescription(std::runtime_error("boom")), QStringLiteral("неочаквана грешка"));
    // A ToolError is the exception to the rule: its description is already meant for the user and
    // is passed on whole.
    EXPECT_EQ(failureDescription(ToolError::notFound(QStringLiteral("/x"))), ToolError::notFound("/x").errorDescription());
    EXPECT_EQ(reasonText(FailureReason::connectionRefused), QStringLiteral("връзката беше отказана"));
    // Back to English, since other tests compare against English texts.
    Localization::loadLanguage(QStringLiteral("en"));
    EXPECT_EQ(failureDescription(PlatformError::posix(EROFS)), QStringLiteral("the disk is read-only"));
}

// A file error of no known kind shows "an unexpected error"; the system's own
// text of it reaches the diagnostics log the user can read.
TEST(FailureReason, SystemTextOfAnUnknownErrorReachesTheDiagnosticsLog)
{
    DiagnosticsLog log(DiagnosticsLog::minimumCapacity, LogLevel::debug, false);
    // The log is a local object handed over by pointer, so the pointer must be cleared before the
    // test ends.
    setSystemFailureLog(&log);
    // Mapping an errno value and describing an exception are two separate routes to the log, and
    // each adds one entry.
    const ToolError error = FileErrorMapper::mapPOSIX(EXDEV, QStringLiteral("/home/u/a.txt"));
    const QString fromDescription = failureDescription(std::runtime_error("boom"));
    setSystemFailureLog(nullptr);
    // The expected text is built with L() as well, so the comparison holds in whatever language is
    // loaded.
    EXPECT_EQ(error.errorDescription(), L("File system error: %@", {L("an unexpected error")}));
    EXPECT_EQ(fromDescription, L("an unexpected error"));
    const QList<LogEntry> entries = log.entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].level, LogLevel::warning);
    // The user's sentence only says "an unexpected error"; the text from strerror() is what lets a
    // reader of the log find the cause.
    EXPECT_TRUE(entries[0].message.contains(QString::fromLocal8Bit(std::strerror(EXDEV))))
        << entries[0].message.toStdString();
    EXPECT_TRUE(entries[1].message.contains(QStringLiteral("boom"))) << entries[1].message.toStdString();
    // With the log cleared, describing a failure still works but records nothing, so the count
    // stays at 2.
    failureDescription(std::runtime_error("after"));
    EXPECT_EQ(log.entries().size(), 2);
}
