#pragma once

#include "Store/InterfaceLocale.h"

#include <QLocale>
#include <QString>

namespace velmora {

// Byte counts in the file style: decimal units, "Zero KB", "1 byte",
// "N bytes", whole KB, MB with one decimal, GB and above with two, trailing
// zeros dropped. The words come from the loaded interface language (through
// L), the digits and separators from `locale`, by default the interface
// language's. The one size formatter.
QString formatFileBytes(qint64 bytes, const QLocale& locale = interfaceLocale());

// Memory sizes in the memory style: the same texts in binary units (1 KB is
// 1,024 bytes), as memory is counted.
QString formatMemoryBytes(qint64 bytes, const QLocale& locale = interfaceLocale());

} // namespace velmora
