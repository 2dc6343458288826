#pragma once

#include <QLocale>
#include <QString>

namespace velmora {

// Byte counts in the file style: decimal units, "Zero KB", "1 byte",
// "N bytes", whole KB, MB with one decimal, GB and above with two, trailing
// zeros dropped, the locale's decimal separator. The one size formatter.
QString formatFileBytes(qint64 bytes, const QLocale& locale = QLocale());

// Memory sizes in the memory style: the same texts in binary units (1 KB is
// 1,024 bytes), as memory is counted.
QString formatMemoryBytes(qint64 bytes, const QLocale& locale = QLocale());

} // namespace velmora
