#pragma once

#include "Store/EnumText.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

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

    // {"bytes", "date", "items", "source"}; the date in IsoDate form, so it
    // requires IsoDate::isStorable(date).
    QJsonObject toJson() const;
    // The entry of a stored object; nullopt when a required key is missing or
    // of the wrong kind (the date only in IsoDate form, the counts only as
    // integers), with what is wrong in `problem` when given. Other keys are
    // ignored.
    static std::optional<SavingsEntry> fromJson(const QJsonValue& value, QString* problem = nullptr);
};

} // namespace velmora
