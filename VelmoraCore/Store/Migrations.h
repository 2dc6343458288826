#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

class DiagnosticsLog;
class SQLiteDatabase;

// One numbered step of the schema; `version` is the database's user version
// once it is applied.
struct Migration {
    int version = 0;
    QString name; // snake_case label for the log
    QString sql;  // one or more statements, run as a whole

    bool operator==(const Migration&) const = default;
};

// The schema of the activity database, built and upgraded only by the ordered
// migrations below; the user version says which of them a file holds.
namespace Migrations {

// The three migrations, in ascending version order.
const QList<Migration>& all();
// The version of the last migration (0 if there were none).
int latestVersion();

// Applies, in order and one transaction each, every migration above the
// database's user version up to `target` (default: latestVersion) and logs
// each at info level in category "database". Returns the versions applied.
// Throws DatabaseError: context "migrate" when the file is newer than this
// program (the file is then left untouched), or the error of a failing
// migration after its rollback; migrations committed before it stay.
QList<int> migrate(SQLiteDatabase& db, std::optional<int> target = std::nullopt, DiagnosticsLog* log = nullptr);

} // namespace Migrations

} // namespace velmora
