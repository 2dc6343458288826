#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace velmora {

// The small reading of one disk stored with each health snapshot, so that
// wear and errors can be compared over time. A plain value.
struct DiskHealthSample {
    QDateTime date;
    QString key; // the disk's anonymous key; empty in live readings
    int percentUsed = 0;
    quint64 mediaErrors = 0;
    int temperature = 0;
    double bytesWritten = 0;

    // Dates in the IsoDate form; throws EncodingError for a date it cannot
    // hold or a byte count that is not finite.
    QJsonObject toJson() const;
    // Throws DecodingError when a key is missing or of the wrong kind.
    static DiskHealthSample fromJson(const QJsonValue& value, const QString& codingPath = {});

    bool operator==(const DiskHealthSample&) const = default;
};

} // namespace velmora
