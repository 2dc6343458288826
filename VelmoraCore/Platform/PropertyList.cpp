/*
 * Chooses the decoder for a property list by its first bytes and hands it the whole data; input
 * that looks like neither encoding ends in a PropertyListError.
 */
#include "Platform/PropertyList.h"

#include "Platform/PropertyListFormats.h"

namespace velmora {

// The message is built from m_reason because the parameter has been moved from by then; m_reason
// must stay declared before m_what.
PropertyListError::PropertyListError(QString reason)
    : m_reason(std::move(reason))
    , m_what("Damaged property list: " + m_reason.toUtf8())
{
}

namespace PropertyList {

namespace {

const QByteArray kBinaryMagic = QByteArrayLiteral("bplist");
const QByteArray kBinaryVersion = QByteArrayLiteral("bplist00");

bool looksLikeXml(const QByteArray& data)
{
    // UTF-16 documents start with a byte-order mark; UTF-8 ones may.
    if (data.startsWith("\xFE\xFF") || data.startsWith("\xFF\xFE"))
        return true;
    qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return i < data.size() && data[i] == '<';
}

} // namespace

QVariant parse(const QByteArray& data)
{
    if (data.startsWith(kBinaryMagic)) {
        // Data starting with "bplist15" gets this more exact error instead of being called no
        // property list.
        if (!data.startsWith(kBinaryVersion))
            throw PropertyListError(QStringLiteral("unsupported binary property list version"));
        return detail::parseBinaryPropertyList(data);
    }
    if (looksLikeXml(data))
        return detail::parseXmlPropertyList(data);
    throw PropertyListError(QStringLiteral("not an XML or binary property list"));
}

} // namespace PropertyList

} // namespace velmora
