/*
 * Decodes a binary property list into nested QVariants. The trailer at the end of the data gives
 * the integer sizes, the object count, the top object and the place of the offset table; once
 * these are checked, decoding starts at the top object and recurses through references. A
 * reference is an index, which the offset table turns into a byte position, where a marker byte
 * tells the type. Every read of object bytes is bounds-checked first, and damage ends the whole
 * parse with a PropertyListError, so no partial result is returned.
 */
#include "Platform/PropertyList.h"
#include "Platform/PropertyListFormats.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace velmora::detail {

namespace {

constexpr qint64 kHeaderSize = 8;
constexpr qint64 kTrailerSize = 32;
// Seconds between the Unix epoch and 2001-01-01T00:00:00Z, the epoch of
// binary dates.
constexpr qint64 kAppleEpochOffset = 978'307'200;
// Dates beyond about ±3000 years of the epoch are refused as damaged.
constexpr double kMaxDateSeconds = 1e11;
// Values always allowed, however small the data.
constexpr qint64 kMinValueBudget = 65'536;

// The high nibble of an object's first byte. The low nibble refines it, as a width, a count or a
// fixed value: 0xD3 starts a dictionary of three pairs, 0x11 an integer of two bytes.
enum Marker : quint8 {
    kSimple = 0x0,
    kInteger = 0x1,
    kReal = 0x2,
    kDate = 0x3,
    kData = 0x4,
    kAsciiString = 0x5,
    kUtf16String = 0x6,
    kUid = 0x8,
    kArray = 0xA,
    kSet = 0xC,
    kDictionary = 0xD,
};

// Being noreturn, it may end a function or a switch case that otherwise has to return a value.
[[noreturn]] void fail(const char* reason)
{
    throw PropertyListError(QString::fromLatin1(reason));
}

class BinaryReader {
public:
    // Keeps only a pointer into the bytes, so the array must outlive the reader. Strings and data
    // in the result are copies and do not depend on it.
    explicit BinaryReader(const QByteArray& data)
        : m_data(reinterpret_cast<const quint8*>(data.constData())), m_size(data.size())
    {
    }

    QVariant read()
    {
        // At least 41 bytes: header, one byte between, trailer. Without this the trailer pointer
        // could lie before the data.
        if (m_size < kHeaderSize + 1 + kTrailerSize)
            fail("binary property list too short");
        const quint8* trailer = m_data + m_size - kTrailerSize;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        const quint64 objectCount = bigEndian(trailer + 8, 8);
        const quint64 topObject = bigEndian(trailer + 16, 8);
        const quint64 tableOffset = bigEndian(trailer + 24, 8);
        // Checked before use: a zero offset size would divide by zero below, and a size above 8
        // would overflow the 64-bit value that bigEndian builds.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            fail("invalid integer sizes in trailer");
        const quint64 tableEnd = quint64(m_size - kTrailerSize);
        if (tableOffset < quint64(kHeaderSize + 1) || tableOffset > tableEnd)
            fail("offset table out of range");
        // Dividing instead of multiplying keeps a huge count from wrapping. With the trailer at
        // 68, the table at 60 and one-byte offsets, at most 8 objects fit. offsetOf relies on this
        // to read the table without another range check.
        if (objectCount == 0 || objectCount > (tableEnd - tableOffset) / m_offsetSize)
            fail("object count does not fit the offset table");
        if (topObject >= objectCount)
            fail("top object out of range");
        m_table = m_data + tableOffset;
        // Objects end where the table starts, so no object can claim table or trailer bytes as its
        // content.
        m_objectsEnd = qint64(tableOffset);
        m_objectCount = objectCount;
        // Every value normally comes from one reference of at least one
        // byte; only shared objects expand beyond that, so the budget follows
        // the size of the data.
        m_valueBudget = std::min(PropertyList::maxValues, std::max(kMinValueBudget, 4 * m_objectsEnd));
        return object(topObject, 0);
    }

private:
    static quint64 bigEndian(const quint8* bytes, int count)
    {
        quint64 value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | bytes[i];
        return value;
    }

    // Requires `count` bytes at `position` inside the object area.
    void need(qint64 position, quint64 count) const
    {
        // The position is compared first, so the subtraction cannot go negative. A position right
        // at the end passes with a count of 0, as for an empty string stored last.
        if (position < kHeaderSize || position > m_objectsEnd || count > quint64(m_objectsEnd - position))
            fail("object data out of range");
    }

    qint64 offsetOf(quint64 index) const
    {
        if (index >= m_objectCount)
            fail("object reference out of range");
        const quint64 offset = bigEndian(m_table + index * m_offsetSize, m_offsetSize);
        // The offset must lie strictly before the end, which lets object() read the marker byte
        // without calling need().
        if (offset < quint64(kHeaderSize) || offset >= quint64(m_objectsEnd))
            fail("object offset out of range");
        return qint64(offset);
    }

    quint64 reference(qint64 position) const
    {
        need(position, m_refSize);
        return bigEndian(m_data + position, m_refSize);
    }

    // The element count of a marker: the low nibble, or (0xF) the integer
    // object that follows. Moves `position` past it.
    quint64 count(quint8 info, qint64& position) const
    {
        // For example 0x5F 0x10 0x14 is a string of 20 characters: the nibble is 0xF, 0x10
        // announces a one-byte integer, 0x14 is 20, and the position moves on by 2.
        if (info != 0xF)
            return info;
        need(position, 1);
        const quint8 marker = m_data[position];
        if ((marker >> 4) != kInteger || (marker & 0xF) > 3)
            fail("invalid length marker");
        const int width = 1 << (marker & 0xF);
        need(position + 1, width);
        const quint64 value = bigEndian(m_data + position + 1, width);
        // Lengths are later cast to the signed qsizetype, where a larger value would turn
        // negative.
        if (value > quint64(std::numeric_limits<qint64>::max()))
            fail("length out of range");
        position += 1 + width;
        return value;
    }

    QVariant integer(qint64 position, quint8 info) const
    {
        if (info > 4)
            fail("invalid integer width");
        const int width = 1 << info;
        need(position, width);
        const quint8* bytes = m_data + position;
        // Widths below 8 bytes are zero-extended, so a single 0xFF is 255. Only the 8-byte form
        // can be negative: eight 0xFF bytes give -1.
        if (width <= 8)
            return qint64(bigEndian(bytes, width));
        // 128-bit: only values that fit 64 bits are accepted.
        const quint64 high = bigEndian(bytes, 8);
        const quint64 low = bigEndian(bytes + 8, 8);
        // Values above the signed range stay unsigned in the variant, so callers can meet either
        // qint64 or quint64.
        if (high == 0)
            return low > quint64(std::numeric_limits<qint64>::max()) ? QVariant(low) : QVariant(qint64(low));
        // A negative number that fits 64 bits has all high bits set and the top bit of the low
        // half set too. Any other high half would lose digits.
        if (high == ~quint64(0) && low > quint64(std::numeric_limits<qint64>::max()))
            return qint64(low);
        fail("integer out of range");
    }

    double real(qint64 position, quint8 info) const
    {
        if (info == 2) {
            need(position, 4);
            const quint32 bits = quint32(bigEndian(m_data + position, 4));
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        if (info == 3) {
            need(position, 8);
            const quint64 bits = bigEndian(m_data + position, 8);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        fail("invalid real width");
    }

    QDateTime date(qint64 position, quint8 info) const
    {
        if (info != 3)
            fail("invalid date marker");
        const double seconds = real(position, 3);
        // The finite test is needed on its own, since NaN compares false with any limit. The limit
        // also keeps the conversion to milliseconds within 64 bits.
        if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxDateSeconds)
            fail("date out of range");
        const qint64 msecs = qint64(std::llround(seconds * 1000.0)) + kAppleEpochOffset * 1000;
        return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    }

    // Decodes the object again for each reference to it, counting each visit against the budget. A
    // container that refers back to itself therefore ends at the depth or value limit instead of
    // recursing forever.
    QVariant object(quint64 index, int depth)
    {
        if (depth > PropertyList::maxDepth)
            fail("nesting too deep");
        if (++m_values > m_valueBudget)
            fail("too many values");
        const qint64 offset = offsetOf(index);
        const quint8 marker = m_data[offset];
        const quint8 type = marker >> 4;
        const quint8 info = marker & 0xF;
        qint64 position = offset + 1;
        switch (type) {
        case kSimple:
            if (info == 0x8)
                return false;
            if (info == 0x9)
                return true;
            if (info == 0x0 || info == 0xF)
                return QVariant();
            fail("invalid simple value");
        case kInteger:
            return integer(position, info);
        case kReal:
            return real(position, info);
        case kDate:
            return date(position, info);
        case kData: {
            const quint64 length = count(info, position);
            need(position, length);
            return QByteArray(reinterpret_cast<const char*>(m_data + position), qsizetype(length));
        }
        case kAsciiString: {
            const quint64 length = count(info, position);
            need(position, length);
            return QString::fromLatin1(reinterpret_cast<const char*>(m_data + position), qsizetype(length));
        }
        case kUtf16String: {
            const quint64 length = count(info, position);
            // The length counts 16-bit units, not bytes, and a surrogate pair counts as two.
            if (length > quint64(m_objectsEnd) / 2)
                fail("object data out of range");
            need(position, length * 2);
            QString text(qsizetype(length), Qt::Uninitialized);
            for (quint64 i = 0; i < length; ++i)
                text[qsizetype(i)] = QChar(char16_t(bigEndian(m_data + position + 2 * i, 2)));
            return text;
        }
        case kUid: {
            const int width = info + 1;
            if (width > 8)
                fail("invalid UID width");
            need(position, width);
            // Wrapped in a one-entry map so that a UID stays distinct from a plain integer.
            return QVariantMap{{QStringLiteral("CF$UID"), qint64(bigEndian(m_data + position, width))}};
        }
        // A set becomes a list too, in stored order and with duplicates kept.
        case kArray:
        case kSet: {
            const quint64 length = count(info, position);
            // Must come before the multiplication: 2^61 references of 8 bytes would wrap to 0
            // bytes and pass need().
            if (length > quint64(m_objectsEnd) / m_refSize)
                fail("object data out of range");
            need(position, length * m_refSize);
            QVariantList list;
            list.reserve(qsizetype(length));
            for (quint64 i = 0; i < length; ++i)
                list.append(object(reference(position + qint64(i * m_refSize)), depth + 1));
            return list;
        }
        case kDictionary: {
            const quint64 length = count(info, position);
            if (length > quint64(m_objectsEnd) / (2 * m_refSize))
                fail("object data out of range");
            need(position, length * 2 * m_refSize);
            // All key references come first, then all value references. With 3 pairs and 2-byte
            // references the values start 6 bytes in, so pair 1 takes its key at 2 and its value
            // at 8.
            const qint64 valuesAt = position + qint64(length * m_refSize);
            QVariantMap map;
            for (quint64 i = 0; i < length; ++i) {
                const QVariant key = object(reference(position + qint64(i * m_refSize)), depth + 1);
                // Tested by type because toString() would quietly turn a number into a key.
                if (key.typeId() != QMetaType::QString)
                    fail("dictionary key is not a string");
                // A repeated key keeps its last value, and the map orders entries by key, not as
                // stored.
                map.insert(key.toString(), object(reference(valuesAt + qint64(i * m_refSize)), depth + 1));
            }
            return map;
        }
        default:
            fail("unknown object type");
        }
    }

    const quint8* m_data;
    qint64 m_size;
    const quint8* m_table = nullptr;
    qint64 m_objectsEnd = 0; // objects lie in [kHeaderSize, m_objectsEnd)
    quint64 m_objectCount = 0;
    int m_offsetSize = 0;
    int m_refSize = 0;
    // Counts visits, not distinct objects, so dictionary keys and repeated references add to it.
    qint64 m_values = 0;
    qint64 m_valueBudget = 0;
};

} // namespace

QVariant parseBinaryPropertyList(const QByteArray& data)
{
    return BinaryReader(data).read();
}

} // namespace velmora::detail
