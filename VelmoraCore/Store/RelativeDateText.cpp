/*
 * Turns an amount and a unit into a localised phrase by opening an ICU formatter for each call, so
 * no state is shared between calls. ICU reports problems through one status value, checked after
 * opening and again after formatting.
 */
#include "Store/RelativeDateText.h"

#include <unicode/ureldatefmt.h>
#include <unicode/ustring.h>

#include <memory>

namespace velmora::RelativeDateText {

namespace {

struct FormatterDeleter {
    void operator()(URelativeDateTimeFormatter* formatter) const { ureldatefmt_close(formatter); }
};

URelativeDateTimeUnit icuUnit(Unit unit)
{
    switch (unit) {
    case Unit::days: return UDAT_REL_UNIT_DAY;
    case Unit::weeks: return UDAT_REL_UNIT_WEEK;
    case Unit::months: return UDAT_REL_UNIT_MONTH;
    }
    return UDAT_REL_UNIT_DAY;
}

} // namespace

QString ago(qint64 amount, Unit unit, const QString& language)
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = language.toLatin1();
    // The owner closes the formatter on every return path.
    std::unique_ptr<URelativeDateTimeFormatter, FormatterDeleter> formatter(
        ureldatefmt_open(locale.constData(), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, &status));
    if (U_FAILURE(status))
        return {};
    constexpr int32_t capacity = 128;
    UChar buffer[capacity];
    // ICU counts the offset from now: the past is negative.
    const int32_t length = ureldatefmt_format(formatter.get(), -double(amount), icuUnit(unit), buffer, capacity, &status);
    // A phrase longer than the buffer also counts as a failure and gives an empty string, not a
    // cut one.
    if (U_FAILURE(status))
        return {};
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

} // namespace velmora::RelativeDateText
