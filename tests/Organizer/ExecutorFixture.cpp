/*
 * Sets up a fresh place for an OrganizerExecutor to work in and reads back what became of it. The
 * constructor makes a canonical root in a test folder, authorises it with any extra roots, and
 * hands that authoriser and the log to the executor. The other functions put files below the root,
 * or turn log entries, refusals and folder contents into plain values that a test can compare.
 */
#include "ExecutorFixture.h"

#include "Files/PlannedMove.h"
#include "Platform/SystemTrash.h"
#include "Store/ToolError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

namespace velmora::test {

namespace {

QString makeRoot(const TestFolder& folder)
{
    return canonical(folder.mkdir(QStringLiteral("r")));
}

QStringList rootsOf(const TestFolder& folder, const QString& root, const QStringList& extraRoots)
{
    QStringList roots{root};
    // A relative "x" becomes the canonical test folder plus "/x"; an absolute path is taken as
    // given, with no links resolved.
    for (const QString& extra : extraRoots)
        roots.append(extra.startsWith(u'/') ? extra : canonical(folder.path()) + u'/' + extra);
    return roots;
}

} // namespace

// Members are built in the order the header declares them, and root, authorizer and executor read
// earlier ones, so reordering the declarations would use unbuilt members.
ExecutorFixture::ExecutorFixture(const QStringList& extraRoots, const std::optional<QStringList>& protectedPaths)
    : root(makeRoot(folder))
    , log(DiagnosticsLog::minimumCapacity * 10, LogLevel::debug, false)
    , authorizer(rootsOf(folder, root, extraRoots))
    , executor(authorizer, FileScanner(folder.home(), protectedPaths), OrganizerExecutor::defaultJournalPath(),
               std::make_shared<SystemTrash>(), log)
{
}

QString ExecutorFixture::write(const QString& relative, const QByteArray& bytes) const
{
    const QString file = path(relative);
    // QFile::open creates no folders, so the parents have to exist first.
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(bytes);
    return file;
}

QStringList ExecutorFixture::messages(LogLevel level) const
{
    QStringList out;
    for (const LogEntry& entry : log.entries(level)) {
        if (entry.level == level)
            out.append(entry.message);
    }
    return out;
}

QString ExecutorFixture::refusal(const QString& path) const
{
    try {
        authorizer.authorize(path);
    } catch (const ToolError& error) {
        return error.errorDescription();
    }
    return {};
}

QString canonical(const QString& path)
{
    return DirectoryAuthorizer::realPath(path).value_or(path);
}

bool exists(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QStringList tree(const QString& folder)
{
    QStringList out;
    // Without FollowSymlinks a linked folder is listed but not entered; System keeps dangling
    // links in the list.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(folder).relativeFilePath(it.next()));
    out.sort();
    return out;
}

PlannedMove plannedMove(const QString& source, const QString& destination)
{
    PlannedMove move;
    move.source = source;
    move.destination = destination;
    return move;
}

OrganizerItemOutcome skipped(const QString& path, const char* reason)
{
    return {path, OrganizerItemStatus::skipped(QString::fromLatin1(reason))};
}

OrganizerItemOutcome done(const QString& path)
{
    return {path, OrganizerItemStatus::done()};
}

} // namespace velmora::test
