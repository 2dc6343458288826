#pragma once

#include "Store/EnumText.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <exception>
#include <optional>

namespace velmora {

// Why a stored JSON record could not be read: the kind, where in the
// document (a path such as "organizerRules[0].conditions[1]") and the
// decoder's own text. Not translated: it goes to the diagnostics log.
class DecodingError : public std::exception {
public:
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

    DecodingError(Kind kind, QString codingPath, QString debugDescription);

    Kind kind() const { return m_kind; }
    const QString& codingPath() const { return m_codingPath; }
    const QString& debugDescription() const { return m_debugDescription; }

    // "<kind> at <path>: <text>" ("<kind>: <text>" at the document's top).
    QString errorDescription() const;
    const char* what() const noexcept override;

private:
    Kind m_kind;
    QString m_codingPath;
    QString m_debugDescription;
    QByteArray m_what;
};

QString toRaw(DecodingError::Kind kind);
template <>
QList<DecodingError::Kind> allCases<DecodingError::Kind>();

// A value that JSON cannot hold (a number that is not finite).
class EncodingError : public std::exception {
public:
    EncodingError(QString codingPath, QString debugDescription);

    const QString& codingPath() const { return m_codingPath; }
    const QString& debugDescription() const { return m_debugDescription; }
    QString errorDescription() const;
    const char* what() const noexcept override;

private:
    QString m_codingPath;
    QString m_debugDescription;
    QByteArray m_what;
};

// Strict readers of stored records: keys equal field names, unknown keys are
// ignored, a missing required key or a value of the wrong JSON type throws
// DecodingError. `path` names the value being read, for the error text.
namespace json {

QString memberPath(const QString& path, const QString& key);
QString indexPath(const QString& path, qsizetype index);

// The whole document; throws dataCorrupted for text that is not JSON and
// typeMismatch when its top level is not an object.
QJsonObject parseObject(const QByteArray& data);
// The same for a document whose top level is an array.
QJsonArray parseArray(const QByteArray& data);

// Member `key` of `object`: keyNotFound when absent, valueNotFound when null.
QJsonValue required(const QJsonObject& object, const QString& key, const QString& path);
// Member `key` of `object`, or nothing when it is absent or null.
std::optional<QJsonValue> optional(const QJsonObject& object, const QString& key);

QJsonObject toObject(const QJsonValue& value, const QString& path);
QJsonArray toArray(const QJsonValue& value, const QString& path);
QString toString(const QJsonValue& value, const QString& path);
bool toBool(const QJsonValue& value, const QString& path);
// A JSON number without fraction that fits in 64 bits.
qint64 toInt64(const QJsonValue& value, const QString& path);
double toDouble(const QJsonValue& value, const QString& path);
QStringList toStringList(const QJsonValue& value, const QString& path);
// The 36-character hyphenated form, either case.
QUuid toUuid(const QJsonValue& value, const QString& path);
// A point in time in the IsoDate form (whole seconds, a zone); any other
// text, a fraction of a second included, is dataCorrupted.
QDateTime toDate(const QJsonValue& value, const QString& path);

// Member `key` of `object` (required) read with `reader(value, path)`.
template <typename Reader>
auto read(const QJsonObject& object, const QString& key, const QString& path, Reader reader)
{
    return reader(required(object, key, path), memberPath(path, key));
}

// A JSON array read element by element with `reader(value, path)`.
template <typename Reader>
auto toList(const QJsonValue& value, const QString& path, Reader reader)
{
    const QJsonArray array = toArray(value, path);
    QList<decltype(reader(value, path))> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        out.append(reader(array.at(i), indexPath(path, i)));
    return out;
}

// The case of E whose raw text `value` holds; dataCorrupted ("Cannot
// initialize <typeName> from invalid String value <text>") when none has it.
template <typename E>
E toEnum(const QJsonValue& value, const QString& path, const QString& typeName)
{
    const QString raw = toString(value, path);
    if (const std::optional<E> found = fromRaw<E>(raw))
        return *found;
    throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                        QStringLiteral("Cannot initialize %1 from invalid String value %2").arg(typeName, raw));
}

// The 36-character upper-case hyphenated form.
QString uuidText(const QUuid& id);
// The id a 36-character hyphenated text (either case) holds; none for any
// other text, the braced form included.
std::optional<QUuid> uuidFromText(const QString& text);
// The IsoDate form of `date` ("2025-03-01T09:30:00Z"); throws EncodingError
// for a date that form cannot hold (invalid, or outside the years 1 to 9999).
QString dateText(const QDateTime& date, const QString& path);
// `value` as a JSON number; throws EncodingError when it is not finite.
QJsonValue fromDouble(double value, const QString& path);

} // namespace json

} // namespace velmora
