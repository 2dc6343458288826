#pragma once

#include "Store/SQLRow.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

// One conversation of the store. A plain value.
struct Conversation {
    QUuid id;
    QString title;
    QDateTime createdAt;
    QDateTime updatedAt;
    // Replaced by the model of every appended message that names one.
    std::optional<QString> model;

    bool operator==(const Conversation&) const = default;

    // The conversation of a row of conversations; none when id, title,
    // created_at or updated_at cannot be read.
    static std::optional<Conversation> fromRow(const SQLRow& row);
};

} // namespace velmora
