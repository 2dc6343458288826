#pragma once

#include "Store/InterfaceLocale.h"

#include <QLocale>
#include <QString>

namespace velmora {

// The city a time-zone identifier stands for, in `locale`'s language
// ("Europe/London" gives "London" in English, "Лондон" in Bulgarian), from
// the zone names the Unicode locale data carries. An identifier the data has
// no city for gives its last "/"-separated piece with every "_" as a space
// ("America/Argentina/Buenos_Aires" gives "Buenos Aires"; "UTC" gives
// "UTC"). Safe from any thread.
QString zoneCityName(const QString& zoneId, const QLocale& locale = interfaceLocale());

} // namespace velmora
