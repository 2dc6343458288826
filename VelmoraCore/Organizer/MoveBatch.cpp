/*
 * Converts a batch of moves to JSON and back. There are two writers: toJson builds a QJsonObject,
 * while appendJsonText writes the matching indented text straight into a buffer, so a change to a
 * key, its order or its form has to be made in both. fromJson reads either result. A path with
 * bytes that are not valid UTF-8 is stored twice, as readable text and as base64, and the base64
 * form decides on reading.
 */
#include "Organizer/MoveBatch.h"

#include "Platform/NativeName.h"
#include "Store/JsonCoding.h"

#include <QJsonArray>

namespace velmora {

namespace {

// appendJsonText spells these keys again as plain literals; the two sets must stay equal.
const QString kId = QStringLiteral("id");
const QString kDate = QStringLiteral("date");
const QString kEntries = QStringLiteral("entries");
const QString kCreatedFolders = QStringLiteral("createdFolders");
const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
// Beside "from" and "to" when a name is not valid UTF-8: the exact bytes, in
// base64, since JSON text cannot hold them. Readers that do not know the
// keys still find the paths, shown with replacement marks.
const QString kFromBytes = QStringLiteral("fromBytes");
const QString kToBytes = QStringLiteral("toBytes");

void putPath(QJsonObject& object, const QString& key, const QString& bytesKey, const QString& path)
{
    object.insert(key, path);
    if (NativeName::hasEscapedBytes(path))
        object.insert(bytesKey, QString::fromLatin1(NativeName::encode(path).toBase64()));
}

// The text key is required even when the bytes key is there to replace its value. A bytes value
// that is not a string is ignored as if absent.
QString readPath(const QJsonObject& object, const QString& key, const QString& bytesKey, const QString& path)
{
    QString text = json::read(object, key, path, json::toString);
    if (const QJsonValue bytes = object.value(bytesKey); bytes.isString()) {
        // Without the abort flag Qt skips invalid characters, and a damaged value would quietly
        // decode to a different path. A character outside Latin-1 becomes a question mark, which
        // is not base64 and so fails as well.
        const auto decoded = QByteArray::fromBase64Encoding(bytes.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw DecodingError(DecodingError::Kind::dataCorrupted, path + u'.' + bytesKey, QStringLiteral("not base64"));
        text = NativeName::decode(*decoded);
    }
    return text;
}

// A JSON string as QJsonDocument writes it: quotes, backslashes and control
// characters escaped (\u00XX in lower-case hex where there is no short
// form), everything else in UTF-8, and a UTF-16 unit that is no part of a
// valid pair written as \uXXXX.
void appendString(QByteArray& text, QStringView value)
{
    static constexpr char hex[] = "0123456789abcdef";
    const auto escapeUnit = [&text](char16_t unit) {
        text.append("\\u");
        for (int shift = 12; shift >= 0; shift -= 4)
            text.append(hex[(unit >> shift) & 0xf]);
    };
    text.append('"');
    const qsizetype size = value.size();
    // Nearly every path is printable ASCII with nothing to escape: checked
    // and copied in two passes the compiler can vectorize.
    const char16_t* units = value.utf16();
    unsigned special = 0;
    for (qsizetype index = 0; index < size; ++index) {
        const unsigned unit = units[index];
        // One unsigned comparison finds everything outside 0x20 to 0x7f: 0x1f wraps round to a
        // huge value and 0x80 gives 0x60, while 0x7f gives 0x5f and passes. The results are ORed
        // together rather than ending the loop early, which keeps it free of branches.
        special |= unsigned(unit - 0x20u >= 0x60u) | unsigned(unit == u'"') | unsigned(unit == u'\\');
    }
    // The buffer grows once, by the characters and the closing quote. An empty string also comes
    // this way and adds just that quote.
    if (special == 0) {
        const qsizetype at = text.size();
        text.resize(at + size + 1);
        char* out = text.data() + at;
        for (qsizetype index = 0; index < size; ++index)
            out[index] = char(units[index]);
        out[size] = '"';
        return;
    }
    for (qsizetype index = 0; index < size; ++index) {
        // A run of characters written as they are goes in at once.
        qsizetype end = index;
        while (end < size && value[end].unicode() >= 0x20 && value[end].unicode() < 0x80 && value[end] != u'"'
               && value[end] != u'\\')
            ++end;
        if (end > index) {
            const qsizetype at = text.size();
            text.resize(at + (end - index));
            char* out = text.data() + at;
            for (; index < end; ++index)
                *out++ = char(value[index].unicode());
            // The run reached the end of the string; going on would read value[size].
            if (index == size)
                break;
        }
        const char16_t unit = value[index].unicode();
        if (unit < 0x80) {
            const char* shortForm = nullptr;
            switch (unit) {
            case u'"': shortForm = "\\\""; break;
            case u'\\': shortForm = "\\\\"; break;
            case u'\b': shortForm = "\\b"; break;
            case u'\f': shortForm = "\\f"; break;
            case u'\n': shortForm = "\\n"; break;
            case u'\r': shortForm = "\\r"; break;
            case u'\t': shortForm = "\\t"; break;
            default: break;
            }
            if (shortForm)
                text.append(shortForm);
            else if (unit < 0x20)
                escapeUnit(unit);
            else
                text.append(char(unit));
        } else if (unit < 0x800) {
            // Two bytes for U+0080 to U+07FF: U+00E9 gives c3 a9.
            text.append(char(0xc0 | (unit >> 6)));
            text.append(char(0x80 | (unit & 0x3f)));
        } else if (!QChar::isSurrogate(unit)) {
            // Three bytes for the rest of the basic plane: U+20AC gives e2 82 ac.
            text.append(char(0xe0 | (unit >> 12)));
            text.append(char(0x80 | ((unit >> 6) & 0x3f)));
            text.append(char(0x80 | (unit & 0x3f)));
        } else if (QChar::isHighSurrogate(unit) && index + 1 < size && value[index + 1].isLowSurrogate()) {
            // The increment consumes the low half, so the loop does not meet it again as a lone
            // unit. The pair d83d de00 is U+1F600 and gives f0 9f 98 80.
            const char32_t point = QChar::surrogateToUcs4(unit, value[++index].unicode());
            text.append(char(0xf0 | (point >> 18)));
            text.append(char(0x80 | ((point >> 12) & 0x3f)));
            text.append(char(0x80 | ((point >> 6) & 0x3f)));
            text.append(char(0x80 | (point & 0x3f)));
        } else {
            escapeUnit(unit);
        }
    }
    text.append('"');
}

// `"key": ` at the given depth, as the indented form writes a member.
void appendKey(QByteArray& text, int depth, const char* key)
{
    static constexpr char spaces[] = "                ";
    // sizeof counts the closing zero, so this guarantees at least 12 spaces, enough for depth 3,
    // the deepest that appendPath is called with.
    static_assert(sizeof spaces > 4 * 3);
    text.append(spaces, 4 * depth).append('"').append(key).append("\": ");
}

// The bytes key directly follows its text key because QJsonObject keeps its keys sorted: from,
// fromBytes, to, toBytes. `last` leaves out the comma after the object's final member.
void appendPath(QByteArray& text, int depth, const char* key, const char* bytesKey, const QString& path, bool last)
{
    appendKey(text, depth, key);
    appendString(text, path);
    if (NativeName::hasEscapedBytes(path)) {
        text.append(",\n");
        appendKey(text, depth, bytesKey);
        text.append('"').append(NativeName::encode(path).toBase64()).append('"');
    }
    text.append(last ? "\n" : ",\n");
}

} // namespace

QJsonObject MoveBatch::toJson() const
{
    QJsonArray entryArray;
    for (const Entry& entry : entries) {
        QJsonObject object;
        putPath(object, kFrom, kFromBytes, entry.from);
        putPath(object, kTo, kToBytes, entry.to);
        entryArray.append(object);
    }
    return QJsonObject{
        {kCreatedFolders, QJsonArray::fromStringList(createdFolders)},
        {kDate, json::dateText(date, kDate)},
        {kEntries, entryArray},
        {kId, json::uuidText(id)},
    };
}

QByteArray MoveBatch::toJsonText() const
{
    QByteArray text;
    appendJsonText(text);
    return text;
}

void MoveBatch::appendJsonText(QByteArray& text) const
{
    const QString dateValue = json::dateText(date, kDate); // throws before anything is written
    // Room for the whole text when the paths are ASCII, so it is not copied as it grows.
    qsizetype room = 256;
    // An ASCII entry with nothing to escape needs 66 bytes besides its two paths (indents, keys,
    // quotes, braces, commas and line ends), so 80 covers it; a folder line needs 12 of its 16.
    // Escapes or base64 can exceed the estimate, and the buffer then simply grows.
    for (const Entry& entry : entries)
        room += entry.from.size() + entry.to.size() + 80;
    for (const QString& folder : createdFolders)
        room += folder.size() + 16;
    text.reserve(text.size() + room);
    text.append("{\n");
    appendKey(text, 1, "createdFolders");
    text.append("[\n");
    // An empty list leaves the brackets on two lines, which is how QJsonDocument indents an empty
    // array.
    for (qsizetype index = 0; index < createdFolders.size(); ++index) {
        text.append("        ");
        appendString(text, createdFolders[index]);
        text.append(index + 1 < createdFolders.size() ? ",\n" : "\n");
    }
    text.append("    ],\n");
    appendKey(text, 1, "date");
    appendString(text, dateValue);
    text.append(",\n");
    appendKey(text, 1, "entries");
    text.append("[\n");
    for (qsizetype index = 0; index < entries.size(); ++index) {
        text.append("        {\n");
        appendPath(text, 3, "from", "fromBytes", entries[index].from, false);
        appendPath(text, 3, "to", "toBytes", entries[index].to, true);
        text.append(index + 1 < entries.size() ? "        },\n" : "        }\n");
    }
    text.append("    ],\n");
    appendKey(text, 1, "id");
    appendString(text, json::uuidText(id));
    text.append("\n}\n");
}

MoveBatch MoveBatch::fromJson(const QJsonObject& object, const QString& path)
{
    // entryPath is the position inside the JSON document that a DecodingError names, not a path on
    // disk.
    const auto readEntry = [](const QJsonValue& value, const QString& entryPath) {
        const QJsonObject entry = json::toObject(value, entryPath);
        return Entry{readPath(entry, kFrom, kFromBytes, entryPath), readPath(entry, kTo, kToBytes, entryPath)};
    };
    // Any failed read throws out of the function, so a half-filled batch never reaches the caller.
    MoveBatch batch;
    batch.createdFolders = json::read(object, kCreatedFolders, path, json::toStringList);
    batch.date = json::read(object, kDate, path, json::toDate);
    batch.entries = json::read(object, kEntries, path, [&](const QJsonValue& value, const QString& entriesPath) {
        return json::toList(value, entriesPath, readEntry);
    });
    batch.id = json::read(object, kId, path, json::toUuid);
    return batch;
}

} // namespace velmora
