#pragma once

#include "Files/FileCategory.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmora {

// One move the organization planner proposes: a loose file and the path it
// would have afterwards. A plain value.
struct PlannedMove {
    QString source;      // the file's path as scanned
    QString destination; // the full path after the move, file name included
    FileCategory category = FileCategory::other;
    qint64 sizeBytes = 0;
    // The sorting rule that chose the destination; absent for the default one.
    std::optional<QString> ruleName;

    // `destination` without its last component.
    QString destinationFolder() const;

    // "ruleName" is written only when there is one.
    QJsonObject toJson() const;
    // Throws DecodingError when "source", "destination", "category" or
    // "sizeBytes" is missing or any member has the wrong type.
    static PlannedMove fromJson(const QJsonValue& value, const QString& codingPath = {});

    bool operator==(const PlannedMove&) const = default;
};

size_t qHash(const PlannedMove& move, size_t seed = 0);

} // namespace velmora
