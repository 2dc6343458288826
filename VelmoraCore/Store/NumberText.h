#pragma once

#include "Store/InterfaceLocale.h"

#include <QLocale>
#include <QString>

namespace velmora {

// Numbers shown to the user, in the interface language's digits and decimal
// sign ("54.2" in English, "54,2" in Bulgarian) and without grouping, as the
// byte formatter writes its figures. Every rate, percentage, duration,
// temperature and other measure passes through one of these (sizes through
// the byte formatter); never QString::number or arg() of a double.

// `value` with exactly `decimals` digits after the decimal sign.
QString formatDecimal(double value, int decimals, const QLocale& locale = interfaceLocale());

// `value` in the fewest digits that give it back exactly ("0.5", "12").
QString formatNumber(double value, const QLocale& locale = interfaceLocale());

} // namespace velmora
