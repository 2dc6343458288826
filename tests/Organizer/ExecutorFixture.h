#pragma once

#include "Organizer/OrganizerExecutor.h"
#include "Store/DiagnosticsLog.h"
#include "Support/TestEnv.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {
struct PlannedMove;
}

namespace velmora::test {

// An executor over a fresh test folder: the folder "r" and `extraRoots`
// (absolute, or relative to the test folder) authorised, the protected paths of the test's home unless others
// are given, the real Trash of the test's home, the default journal of the
// test's data folder and a private log.
class ExecutorFixture {
public:
    explicit ExecutorFixture(const QStringList& extraRoots = {},
                             const std::optional<QStringList>& protectedPaths = std::nullopt);

    TestFolder folder;
    const QString root; // canonical path of "r"
    DiagnosticsLog log;
    const DirectoryAuthorizer authorizer;
    OrganizerExecutor executor;

    QString path(const QString& relative) const { return root + u'/' + relative; }
    // Writes a file below the root; returns its path.
    QString write(const QString& relative, const QByteArray& bytes) const;
    QString home() const { return folder.home(); }
    // Messages of the log at exactly `level`, oldest first.
    QStringList messages(LogLevel level) const;
    // The text of the authoriser's refusal of `path` (empty when allowed).
    QString refusal(const QString& path) const;
};

// The canonical path of the test root's `path` (realpath, or as given).
QString canonical(const QString& path);
// Whether anything, a dangling link included, stands at `path`.
bool exists(const QString& path);
// Every entry below `folder` (relative, sorted), hidden ones included.
QStringList tree(const QString& folder);

PlannedMove plannedMove(const QString& source, const QString& destination);

// The outcome of an item skipped for the English `reason`, or done.
OrganizerItemOutcome skipped(const QString& path, const char* reason);
OrganizerItemOutcome done(const QString& path);

} // namespace velmora::test
