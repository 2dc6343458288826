#pragma once

#include <QList>
#include <QString>

namespace velmora {

// What the conversation store found when it opened its database; fixed
// from then on.
struct DatabaseStatus {
    QString path;
    qint64 schemaVersion = 0;
    QString integrity;             // the quick check's text, "ok" for a sound file
    QList<int> appliedMigrations;  // versions migrated at this opening, in order

    bool isHealthy() const { return integrity == QLatin1String("ok"); }

    bool operator==(const DatabaseStatus&) const = default;
};

} // namespace velmora
