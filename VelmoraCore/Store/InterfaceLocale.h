#pragma once

#include <QLocale>

namespace velmora {

// The locale dates, month names and zone names are written in: that of the
// loaded interface language, keeping the default locale's region and
// formats when it already speaks that language (en_GB stays en_GB).
QLocale interfaceLocale();

} // namespace velmora
