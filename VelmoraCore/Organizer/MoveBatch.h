#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace velmora {

// One applied sort, as the undo journal keeps it: the moves that succeeded
// in the order they were made and the folders that applying created (each
// once, outer folders first). Identified by `id`. A plain value.
struct MoveBatch {
    struct Entry {
        QString from; // the authorised source before the move
        QString to;   // the authorised destination after it

        bool operator==(const Entry&) const = default;
    };

    QUuid id;
    QDateTime date; // UTC, whole seconds
    QList<Entry> entries;
    QStringList createdFolders;

    bool operator==(const MoveBatch&) const = default;

    // Keys "createdFolders", "date" (ISO-8601, UTC, whole seconds), "entries"
    // (objects with "from" and "to", plus "fromBytes"/"toBytes", the exact
    // bytes in base64, for a name that is not valid UTF-8) and "id"
    // (upper-case UUID text).
    QJsonObject toJson() const;
    // The indented JSON text of toJson(), byte for byte what QJsonDocument
    // writes for it, written directly: a batch of many thousand moves is
    // saved without building an object per move.
    QByteArray toJsonText() const;
    // The same text, appended to `text`.
    void appendJsonText(QByteArray& text) const;
    // Every key is required; throws DecodingError for a missing key, a value
    // of the wrong type, or a date in any other form (a fraction included).
    // toJson throws EncodingError for a date outside the years 1 to 9999.
    static MoveBatch fromJson(const QJsonObject& object, const QString& path);
};

} // namespace velmora
