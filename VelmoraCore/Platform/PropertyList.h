#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <exception>

namespace velmora {

// A property list that is not well formed: bad structure, an offset or count
// outside the data, nesting deeper than allowed, too many objects.
class PropertyListError : public std::exception {
public:
    explicit PropertyListError(QString reason);

    // The technical reason (English), such as "object offset out of range".
    const QString& reason() const { return m_reason; }
    // "Damaged property list: " and the reason, in English.
    const char* what() const noexcept override { return m_what.constData(); }

    bool operator==(const PropertyListError& other) const { return m_reason == other.m_reason; }

private:
    QString m_reason;
    QByteArray m_what;
};

// The one reader of Apple property lists, XML ("<plist>") and binary
// ("bplist00"), for backup descriptions, launchd jobs and application
// Info.plist files. Values become QVariant: dictionaries QVariantMap, arrays
// and sets QVariantList, strings QString, integers qint64 (quint64 above its
// range), reals double, booleans bool, dates QDateTime in UTC, data
// QByteArray, and the UIDs of keyed archives a map {"CF$UID": n}, as plutil
// writes them in XML. Every offset, count, size and nesting level is checked
// against the data before use. Pure functions, safe from any thread;
// PropertyListFile (Store/) reads one from a file.
namespace PropertyList {

// Containers inside containers; deeper (or cyclic) data is refused.
inline constexpr int maxDepth = 256;
// Values decoded from one list at most; a binary list whose shared objects
// expand far beyond its size (4 values per byte, at least 65,536) is refused
// sooner. A bound on work and memory.
inline constexpr qint64 maxValues = 4'000'000;

// Throws PropertyListError.
QVariant parse(const QByteArray& data);

} // namespace PropertyList

} // namespace velmora
