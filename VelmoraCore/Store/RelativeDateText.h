#pragma once

#include <QString>

namespace velmora {

// A time distance as a phrase of a language ("yesterday", "3 weeks ago",
// "преди 3 седмици"): ICU's relative date formatter, long style, named
// forms where the language has them. Safe from any thread.
namespace RelativeDateText {

enum class Unit { days, weeks, months };

// `amount` units before now (negative: after now), in `language` ("en",
// "bg", …). Falls back to English when the language has no data; empty only
// when ICU fails altogether.
QString ago(qint64 amount, Unit unit, const QString& language);

} // namespace RelativeDateText

} // namespace velmora
