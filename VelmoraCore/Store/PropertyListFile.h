#pragma once

#include <QString>
#include <QVariant>

namespace velmora::PropertyListFile {

// A property list file (Info.plist, a backup description) is read whole;
// larger ones are refused.
inline constexpr qint64 maxFileBytes = 64LL * 1024 * 1024;

// Reads the regular file at `path` and parses it with PropertyList::parse.
// Throws ToolError for a file that cannot be read (fileTooLarge above
// maxFileBytes, notFound, permissionDenied, …) and PropertyListError for its
// content. Safe from any thread.
QVariant read(const QString& path);

} // namespace velmora::PropertyListFile
