/*
 * Turns JSON text into checked values and back, with errors that name the place of a bad value.
 * parseObject or parseArray takes the whole document, required or optional picks a member, and the
 * readers such as toString test the JSON type before converting, so that Qt's silent defaults (0,
 * an empty string) do not stand in for a bad value. Callers pass a path down, extended by
 * memberPath and indexPath. Failed reads throw DecodingError; on the writing side dateText and
 * fromDouble throw EncodingError.
 */
#include "Store/JsonCoding.h"

#include "Store/IsoDate.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>

#include <cmath>
#include <limits>

namespace velmora {

namespace {

// Shared by both error classes, so their messages have one layout; EncodingError passes the fixed
// kind "invalidValue".
QString describe(const QString& kind, const QString& path, const QString& text)
{
    if (path.isEmpty())
        return kind + QStringLiteral(": ") + text;
    return kind + QStringLiteral(" at ") + path + QStringLiteral(": ") + text;
}

// Undefined, which Qt gives for a member or element that does not exist, leaves the switch and
// reads as "nothing".
QString foundText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("a dictionary");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

// Called by the readers once their type test has failed. Null gets its own kind, so a field set to
// null can be told from one of the wrong type: toString throws valueNotFound on null, but
// typeMismatch with "found a number" on 5. Because this does not return, the conversion after each
// test runs only on a value of the right type.
[[noreturn]] void mismatch(const QString& expected, const QJsonValue& found, const QString& path)
{
    if (found.isNull()) {
        throw DecodingError(DecodingError::Kind::valueNotFound, path,
                            QStringLiteral("Expected %1 value but found null instead.").arg(expected));
    }
    throw DecodingError(DecodingError::Kind::typeMismatch, path,
                        QStringLiteral("Expected to decode %1 but found %2 instead.").arg(expected, foundText(found)));
}

} // namespace

// m_what is built from the other three members through errorDescription, so it must stay declared
// after them: members are initialised in the order of their declaration, whatever the order of
// this list.
DecodingError::DecodingError(Kind kind, QString codingPath, QString debugDescription)
    : m_kind(kind), m_codingPath(std::move(codingPath)), m_debugDescription(std::move(debugDescription))
    , m_what(errorDescription().toUtf8())
{
}

QString DecodingError::errorDescription() const
{
    return describe(toRaw(m_kind), m_codingPath, m_debugDescription);
}

// The text was made in the constructor, so nothing is allocated here, where an escaping exception
// would end the program. The pointer is good for as long as this error object lives.
const char* DecodingError::what() const noexcept
{
    return m_what.constData();
}

// A new Kind needs a case here and an entry in allCases below; without the case its messages would
// start with an empty kind.
QString toRaw(DecodingError::Kind kind)
{
    switch (kind) {
    case DecodingError::Kind::typeMismatch: return QStringLiteral("typeMismatch");
    case DecodingError::Kind::valueNotFound: return QStringLiteral("valueNotFound");
    case DecodingError::Kind::keyNotFound: return QStringLiteral("keyNotFound");
    case DecodingError::Kind::dataCorrupted: return QStringLiteral("dataCorrupted");
    }
    return {};
}

template <>
QList<DecodingError::Kind> allCases<DecodingError::Kind>()
{
    return {DecodingError::Kind::typeMismatch, DecodingError::Kind::valueNotFound, DecodingError::Kind::keyNotFound,
            DecodingError::Kind::dataCorrupted};
}

// As in DecodingError, m_what must remain the last member, since errorDescription reads the other
// two.
EncodingError::EncodingError(QString codingPath, QString debugDescription)
    : m_codingPath(std::move(codingPath)), m_debugDescription(std::move(debugDescription))
    , m_what(errorDescription().toUtf8())
{
}

QString EncodingError::errorDescription() const
{
    return describe(QStringLiteral("invalidValue"), m_codingPath, m_debugDescription);
}

const char* EncodingError::what() const noexcept
{
    return m_what.constData();
}

namespace json {

// Member "name" under "rules[0]" gives "rules[0].name"; at the top the key stands alone, without a
// leading dot.
QString memberPath(const QString& path, const QString& key)
{
    return path.isEmpty() ? key : path + u'.' + key;
}

// Indexes count from 0 and take no dot: "rules" and 2 give "rules[2]", and an empty path gives
// "[2]".
QString indexPath(const QString& path, qsizetype index)
{
    return path + u'[' + QString::number(index) + u']';
}

namespace {

QJsonDocument parseDocument(const QByteArray& data)
{
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // This test has to come before the callers look at the document: after a parse error it is
    // null, and they would report a typeMismatch instead of the broken text and its offset.
    if (error.error != QJsonParseError::NoError) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, {},
                            QStringLiteral("The given data was not valid JSON (%1 at offset %2).")
                                .arg(error.errorString())
                                .arg(error.offset));
    }
    return document;
}

QString topLevelText(const QJsonDocument& document)
{
    if (document.isObject())
        return QStringLiteral("a dictionary");
    return document.isArray() ? QStringLiteral("an array") : QStringLiteral("a scalar");
}

} // namespace

QJsonObject parseObject(const QByteArray& data)
{
    const QJsonDocument document = parseDocument(data);
    if (!document.isObject()) {
        // The empty path stands for the top of the document, so the message names no place.
        throw DecodingError(DecodingError::Kind::typeMismatch, {},
                            QStringLiteral("Expected to decode a dictionary but found %1 instead.")
                                .arg(topLevelText(document)));
    }
    return document.object();
}

QJsonArray parseArray(const QByteArray& data)
{
    const QJsonDocument document = parseDocument(data);
    if (!document.isArray()) {
        throw DecodingError(DecodingError::Kind::typeMismatch, {},
                            QStringLiteral("Expected to decode an array but found %1 instead.")
                                .arg(topLevelText(document)));
    }
    return document.array();
}

// Only absence is an error here. A null member is returned as it is, and the reader it is handed
// to throws valueNotFound through mismatch.
QJsonValue required(const QJsonObject& object, const QString& key, const QString& path)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd()) {
        throw DecodingError(DecodingError::Kind::keyNotFound, memberPath(path, key),
                            QStringLiteral("No value associated with key \"%1\".").arg(key));
    }
    return it.value();
}

// Takes no path because it cannot fail: a member of the wrong type is still returned, and the
// reader applied to it throws.
std::optional<QJsonValue> optional(const QJsonObject& object, const QString& key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it.value().isNull())
        return std::nullopt;
    return it.value();
}

QJsonObject toObject(const QJsonValue& value, const QString& path)
{
    if (!value.isObject())
        mismatch(QStringLiteral("a dictionary"), value, path);
    return value.toObject();
}

QJsonArray toArray(const QJsonValue& value, const QString& path)
{
    if (!value.isArray())
        mismatch(QStringLiteral("an array"), value, path);
    return value.toArray();
}

QString toString(const QJsonValue& value, const QString& path)
{
    if (!value.isString())
        mismatch(QStringLiteral("String"), value, path);
    return value.toString();
}

// Only true and false pass; 0, 1 and "true" are a typeMismatch, with no conversion between types.
bool toBool(const QJsonValue& value, const QString& path)
{
    if (!value.isBool())
        mismatch(QStringLiteral("Bool"), value, path);
    return value.toBool();
}

qint64 toInt64(const QJsonValue& value, const QString& path)
{
    if (!value.isDouble())
        mismatch(QStringLiteral("Int64"), value, path);
    // The parser keeps integers that fit in 64 bits exactly; anything else
    // arrives as a double and is accepted only when it is a whole number in range.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    // 2^63 is exact as a double while the largest qint64, 2^63 - 1, is not, hence the strict upper
    // bound: -2^63 is accepted and 2^63 refused. The range has to be tested before the cast, which
    // is undefined for a value out of range. 1.5 fails because trunc makes it 1.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::isfinite(number) && std::trunc(number) == number && number >= -limit && number < limit)
        return qint64(number);
    throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                        QStringLiteral("Parsed JSON number <%1> does not fit in Int64.").arg(number));
}

// Whole numbers are accepted too, but an integer beyond 2^53 may be rounded to the nearest double.
double toDouble(const QJsonValue& value, const QString& path)
{
    if (!value.isDouble())
        mismatch(QStringLiteral("Double"), value, path);
    return value.toDouble();
}

// toList extends the path for each element, so a number in third place under "tags" is reported at
// "tags[2]".
QStringList toStringList(const QJsonValue& value, const QString& path)
{
    return toList(value, path, toString);
}

// Two kinds of failure come out of here: a value that is not a string is reported by toString, a
// string that is no UUID as dataCorrupted.
QUuid toUuid(const QJsonValue& value, const QString& path)
{
    const std::optional<QUuid> id = uuidFromText(toString(value, path));
    if (!id) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                            QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    }
    return *id;
}

QDateTime toDate(const QJsonValue& value, const QString& path)
{
    const std::optional<QDateTime> date = IsoDate::parse(toString(value, path));
    if (!date) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                            QStringLiteral("Expected date string to be ISO8601-formatted."));
    }
    return *date;
}

QString dateText(const QDateTime& date, const QString& path)
{
    // The test comes first because IsoDate::format requires a storable date and has no way to
    // report another.
    if (!IsoDate::isStorable(date))
        throw EncodingError(path, QStringLiteral("Unable to encode the date in ISO 8601 form."));
    return IsoDate::format(date);
}

// Qt writes the hex digits in lower case; toUpper gives the one stored form, so ids compared as
// text must come from here.
QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(const QString& text)
{
    static const QString nil = QStringLiteral("00000000-0000-0000-0000-000000000000");
    // QUuid also takes the braced form; stored identities are always bare.
    if (text.size() != nil.size())
        return std::nullopt;
    // fromString gives the nil id for text it cannot read.
    const QUuid id = QUuid::fromString(text);
    // A null id is accepted only when the text spells it out; otherwise it is the sign that
    // reading failed.
    if (id.isNull() && text != nil)
        return std::nullopt;
    return id;
}

// JSON has no notation for NaN or the infinities, so they are stopped here, before they get into a
// document. Negative infinity is reported as "infinity" as well.
QJsonValue fromDouble(double value, const QString& path)
{
    if (!std::isfinite(value)) {
        throw EncodingError(path, QStringLiteral("Unable to encode Double.%1 directly in JSON.")
                                      .arg(std::isnan(value) ? QStringLiteral("nan") : QStringLiteral("infinity")));
    }
    return QJsonValue(value);
}

} // namespace json

} // namespace velmora
