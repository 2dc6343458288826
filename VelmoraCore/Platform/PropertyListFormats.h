#pragma once

#include <QByteArray>
#include <QVariant>

// The two encodings behind PropertyList::parse; internal to the reader.
namespace velmora::detail {

// `data` begins with "bplist00". Throws PropertyListError.
QVariant parseBinaryPropertyList(const QByteArray& data);
// `data` is an XML document. Throws PropertyListError.
QVariant parseXmlPropertyList(const QByteArray& data);

} // namespace velmora::detail
