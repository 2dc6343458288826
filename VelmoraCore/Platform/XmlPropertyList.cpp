/*
 * Turns an XML property list into a tree of QVariants in one forward pass. read() finds the root
 * value, value() picks the conversion by element name, and arrays and dictionaries call value()
 * again one level deeper. Each conversion leaves the reader on the closing tag of its element,
 * which lets the loops step from one sibling to the next. Bad input ends in fail(), which throws,
 * so a partial tree is not returned.
 */
#include "Platform/PropertyList.h"
#include "Platform/PropertyListFormats.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>
#include <QXmlStreamReader>

#include <limits>

namespace velmora::detail {

namespace {

// One object reads one document: the stream position and the value count are not reset.
class XmlReader {
public:
    explicit XmlReader(const QByteArray& data) : m_xml(data) {}

    QVariant read()
    {
        if (!m_xml.readNextStartElement())
            fail(QStringLiteral("no root element"));
        QVariant result;
        if (m_xml.name() == u"plist") {
            if (!m_xml.readNextStartElement())
                fail(QStringLiteral("empty plist element"));
            result = value(0);
            // Anything after the one value of <plist> is refused.
            if (m_xml.readNextStartElement())
                fail(QStringLiteral("more than one value in plist element"));
        } else {
            // A root other than plist is itself taken as the value, so a bare dict is accepted.
            result = value(0);
        }
        checkStream();
        return result;
    }

private:
    // Being noreturn, it can end a function that returns a value.
    [[noreturn]] void fail(const QString& reason) const
    {
        throw PropertyListError(reason + QStringLiteral(" (line %1)").arg(m_xml.lineNumber()));
    }

    void checkStream() const
    {
        if (m_xml.hasError())
            fail(m_xml.errorString());
    }

    // Reads up to the closing tag. A child element inside raises a stream error, which
    // checkStream() turns into an exception.
    QString text()
    {
        const QString content = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        checkStream();
        return content;
    }

    // The reader stands on the start element of a value.
    QVariant value(int depth)
    {
        // The root value has depth 0. The limit bounds the recursion, and with it the stack.
        if (depth > PropertyList::maxDepth)
            fail(QStringLiteral("nesting too deep"));
        // Counts values over the whole document, containers included; dictionary keys are not
        // counted.
        if (++m_values > PropertyList::maxValues)
            fail(QStringLiteral("too many values"));
        const QStringView name = m_xml.name();
        if (name == u"dict")
            return dictionary(depth);
        if (name == u"array") {
            QVariantList list;
            while (m_xml.readNextStartElement())
                list.append(value(depth + 1));
            // readNextStartElement() gives false at the closing tag but also on broken XML.
            // Without this check an array cut off halfway would pass as complete.
            checkStream();
            return list;
        }
        if (name == u"string")
            return text();
        if (name == u"integer")
            return integer(text().trimmed());
        if (name == u"real")
            return real(text().trimmed());
        if (name == u"true" || name == u"false") {
            const bool flag = name == u"true";
            if (!text().trimmed().isEmpty())
                fail(QStringLiteral("boolean element with content"));
            return flag;
        }
        if (name == u"date")
            return date(text().trimmed());
        if (name == u"data")
            return data(text());
        fail(QStringLiteral("unknown element <%1>").arg(name));
    }

    QVariant dictionary(int depth)
    {
        QVariantMap map;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != u"key")
                fail(QStringLiteral("dictionary entry without key"));
            const QString key = text();
            if (!m_xml.readNextStartElement())
                fail(QStringLiteral("dictionary key without value"));
            // insert() replaces, so a key that comes twice keeps its last value. The map sorts by
            // key; the order of the document is lost.
            map.insert(key, value(depth + 1));
        }
        checkStream();
        return map;
    }

    // Tries qint64 first and quint64 only for what does not fit, so the type in the variant
    // depends on the number: 9223372036854775807 comes out signed, 9223372036854775808 unsigned.
    // Empty text fits neither and fails.
    QVariant integer(const QString& digits) const
    {
        bool ok = false;
        const bool hex = digits.startsWith(u"0x") || digits.startsWith(u"0X");
        const int base = hex ? 16 : 10;
        const QString body = hex ? digits.mid(2) : digits;
        const qint64 signedValue = body.toLongLong(&ok, base);
        if (ok)
            return signedValue;
        if (!body.startsWith(u'-')) {
            const quint64 unsignedValue = body.toULongLong(&ok, base);
            if (ok)
                return unsignedValue;
        }
        fail(QStringLiteral("invalid integer \"%1\"").arg(digits.left(40)));
    }

    QVariant real(const QString& digits) const
    {
        const QString lower = digits.toLower();
        if (lower == u"nan")
            return std::numeric_limits<double>::quiet_NaN();
        if (lower == u"inf" || lower == u"+inf" || lower == u"infinity" || lower == u"+infinity")
            return std::numeric_limits<double>::infinity();
        if (lower == u"-inf" || lower == u"-infinity")
            return -std::numeric_limits<double>::infinity();
        bool ok = false;
        const double value = digits.toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("invalid real \"%1\"").arg(digits.left(40)));
        return value;
    }

    // A stamp with an offset is converted: 12:00:00+02:00 becomes 10:00 UTC. One without a zone is
    // read as local time first.
    QVariant date(const QString& stamp) const
    {
        QDateTime when = QDateTime::fromString(stamp, Qt::ISODate);
        if (!when.isValid())
            fail(QStringLiteral("invalid date \"%1\"").arg(stamp.left(40)));
        return when.toUTC();
    }

    QVariant data(const QString& encoded) const
    {
        QByteArray compact;
        compact.reserve(encoded.size());
        for (QChar c : encoded) {
            // White space is dropped because the strict decoder would refuse wrapped lines. A
            // character beyond ASCII becomes '?', which base64 does not use, so decoding fails;
            // cut to one byte, U+0141 would pass as 'A'.
            if (!c.isSpace())
                compact.append(char(c.unicode() < 0x80 ? c.unicode() : '?'));
        }
        auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            fail(QStringLiteral("invalid base64 data"));
        return *decoded;
    }

    QXmlStreamReader m_xml;
    qint64 m_values = 0;
};

} // namespace

QVariant parseXmlPropertyList(const QByteArray& data)
{
    return XmlReader(data).read();
}

} // namespace velmora::detail
