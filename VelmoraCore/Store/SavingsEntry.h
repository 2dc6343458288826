#pragma once

#include "Store/EnumText.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace velmora {

// The kind of clean-up that freed space, in report order.
enum class SavingsSource { cleaner, browsers, uninstaller, duplicates };

QString toRaw(SavingsSource source);
template <>
QList<SavingsSource> allCases<SavingsSource>();
// The display name through L ("Junk and caches", "Browsers", ...).
QString title(SavingsSource source);

// One recording of freed space.
struct SavingsEntry {
    QDateTime date;
    qint64 bytes = 0;
    qint64 items = 0;
    SavingsSource source = SavingsSource::cleaner;

    bool operator==(const SavingsEntry&) const = default;

    // {"bytes", "date", "items", "source"}, the date in IsoDate form. Throws
    // EncodingError for a date that form cannot hold.
    QJsonObject toJson(const QString& codingPath = {}) const;
    // Throws DecodingError for a missing key or a value of the wrong kind (the
    // date only in IsoDate form, the counts only as whole numbers, the source
    // only as one of its raw values). Other keys are ignored.
    static SavingsEntry fromJson(const QJsonValue& value, const QString& codingPath = {});
};

} // namespace velmora
