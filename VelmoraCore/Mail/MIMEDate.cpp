/*
 * Turns the text of a mail date into a UTC time by trying a fixed set of strict layouts. `date`
 * refuses overlong text, cuts a trailing comment and outer blanks, then hands the rest to `parse`
 * once per layout until one fits the whole text. `parse` drives a `Reader`, a cursor whose calls
 * must follow the order of the fields, and shifts the local time to UTC by the zone offset. The
 * tables are constant and nothing is kept between calls.
 */
#include "Mail/MIME.h"
#include "Mail/MIMEText.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

#include <array>

namespace velmora::MIME {

namespace {

// One of the six accepted layouts, read strictly from left to right.
struct DateLayout {
    bool weekday;        // "EEE, " in front
    char separator;      // between day, month and year: ' ' or '-'
    bool twoDigitDay;    // "dd" rather than "d"
    bool seconds;        // ":ss" after the minutes
    bool zoneName;       // "zzz" (abbreviation) rather than "Z" (numeric)
};

constexpr std::array<DateLayout, 6> kLayouts{{
    {true, ' ', false, true, false},   // EEE, d MMM yyyy HH:mm:ss Z
    {false, ' ', false, true, false},  // d MMM yyyy HH:mm:ss Z
    {true, ' ', false, false, false},  // EEE, d MMM yyyy HH:mm Z
    {false, '-', true, true, false},   // dd-MMM-yyyy HH:mm:ss Z
    {false, '-', false, true, false},  // d-MMM-yyyy HH:mm:ss Z
    {true, ' ', false, true, true},    // EEE, d MMM yyyy HH:mm:ss zzz
}};

// `parse` checks only that a known weekday name is present and ignores its index, so "Mon" before
// a date that falls on a Tuesday is still accepted.
constexpr std::array<const char*, 7> kWeekdays{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr std::array<const char*, 12> kMonths{"jan", "feb", "mar", "apr", "may", "jun",
                                              "jul", "aug", "sep", "oct", "nov", "dec"};

// Offsets are minutes east of UTC, the same unit and sign that `Reader::numericZone` returns, so
// "est" and "-0500" both give -300.
struct ZoneName {
    const char* name;
    int offsetMinutes;
};
constexpr std::array<ZoneName, 12> kZones{{
    {"ut", 0}, {"utc", 0}, {"gmt", 0}, {"z", 0},
    {"est", -300}, {"edt", -240}, {"cst", -360}, {"cdt", -300},
    {"mst", -420}, {"mdt", -360}, {"pst", -480}, {"pdt", -420},
}};

// A cursor over text it does not own, so that text must outlive it. A failed `number` or
// `numericZone` may leave the cursor moved; `parse` gives up at the first failure and starts each
// layout with a new reader, so nothing has to be rewound.
class Reader {
public:
    explicit Reader(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_at == m_text.size(); }

    bool literal(QChar c)
    {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    // One or more spaces.
    bool spaces()
    {
        const qsizetype start = m_at;
        while (m_at < m_text.size() && m_text[m_at] == u' ')
            ++m_at;
        return m_at > start;
    }

    // `min` to `max` ASCII digits; unless `more` allows it, no digit may follow.
    std::optional<int> number(int min, int max, bool more = false)
    {
        int value = 0;
        int count = 0;
        while (count < max && m_at < m_text.size() && m_text[m_at] >= u'0' && m_text[m_at] <= u'9') {
            value = value * 10 + (m_text[m_at].unicode() - u'0');
            ++m_at;
            ++count;
        }
        // With limits 1 and 2, "123" reads 12 and then fails on the waiting "3", instead of
        // leaving a digit for the next field.
        if (count < min || (!more && m_at < m_text.size() && m_text[m_at] >= u'0' && m_text[m_at] <= u'9'))
            return std::nullopt;
        return value;
    }

    // The index of the English name (any letter case) that stands next.
    template <size_t N>
    std::optional<int> name(const std::array<const char*, N>& names)
    {
        for (size_t i = 0; i < N; ++i) {
            const QLatin1String candidate(names[i]);
            if (m_text.mid(m_at).startsWith(candidate, Qt::CaseInsensitive)) {
                const qsizetype after = m_at + candidate.size();
                // A letter right after the match means a longer word, so "January" does not pass
                // as "jan" with "uary" left over.
                if (after < m_text.size() && m_text[after].isLetter())
                    continue;
                m_at = after;
                return int(i);
            }
        }
        return std::nullopt;
    }

    // "+hhmm" or "+hh:mm", in minutes east of UTC.
    std::optional<int> numericZone()
    {
        if (m_at >= m_text.size() || (m_text[m_at] != u'+' && m_text[m_at] != u'-'))
            return std::nullopt;
        const int sign = m_text[m_at] == u'-' ? -1 : 1;
        ++m_at;
        // In "+0530" the minute digits follow directly, so a digit after the hours must be allowed
        // here.
        const auto hours = number(2, 2, true);
        if (!hours)
            return std::nullopt;
        // The colon is optional, so the result is ignored; on a mismatch the cursor stays where it
        // is.
        literal(u':');
        const auto minutes = number(2, 2);
        if (!minutes || *hours > 23 || *minutes > 59)
            return std::nullopt;
        return sign * (*hours * 60 + *minutes);
    }

    std::optional<int> zoneAbbreviation()
    {
        // The whole run of letters is taken before comparing, so "estx" is not read as "est".
        const qsizetype start = m_at;
        while (m_at < m_text.size() && m_text[m_at].isLetter())
            ++m_at;
        const QStringView word = m_text.mid(start, m_at - start);
        for (const ZoneName& zone : kZones) {
            if (word.compare(QLatin1String(zone.name), Qt::CaseInsensitive) == 0)
                return zone.offsetMinutes;
        }
        return std::nullopt;
    }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

std::optional<QDateTime> parse(QStringView text, const DateLayout& layout)
{
    Reader reader(text);
    if (layout.weekday && (!reader.name(kWeekdays) || !reader.literal(u',') || !reader.spaces()))
        return std::nullopt;
    auto separator = [&] { return layout.separator == ' ' ? reader.spaces() : reader.literal(u'-'); };
    const auto day = layout.twoDigitDay ? reader.number(2, 2) : reader.number(1, 2);
    if (!day || !separator())
        return std::nullopt;
    const auto month = reader.name(kMonths);
    if (!month || !separator())
        return std::nullopt;
    const auto year = reader.number(4, 4);
    if (!year || !reader.spaces())
        return std::nullopt;
    const auto hour = reader.number(1, 2);
    if (!hour || !reader.literal(u':'))
        return std::nullopt;
    const auto minute = reader.number(1, 2);
    if (!minute)
        return std::nullopt;
    // Layouts without seconds keep this 0.
    std::optional<int> second = 0;
    if (layout.seconds && (!reader.literal(u':') || !(second = reader.number(1, 2))))
        return std::nullopt;
    if (!reader.spaces())
        return std::nullopt;
    const auto zone = layout.zoneName ? reader.zoneAbbreviation() : reader.numericZone();
    if (!zone || !reader.atEnd())
        return std::nullopt;

    // The index from `kMonths` starts at 0 while QDate counts months from 1. The digit counts
    // alone let through values such as 31 Feb, hour 25 or second 60; the validity test turns these
    // into no date.
    const QDate date(*year, *month + 1, *day);
    const QTime time(*hour, *minute, *second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Local time minus its offset is UTC: 10:00 at "+0200" has zone 120, so 7200 seconds are taken
    // off, giving 08:00.
    return QDateTime(date, time, Qt::UTC).addSecs(-qint64(*zone) * 60);
}

// Drops a trailing "(comment)" and the white space around it.
QStringView withoutTrailingComment(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    if (end == 0 || text[end - 1] != u')')
        return text;
    // The opening bracket is sought after the previous ")", so "x (a) (b)" loses just "(b)". In a
    // nested "x (a (b))" no "(" follows the inner ")", and the text comes back unchanged.
    const qsizetype closeBefore = text.left(end - 1).lastIndexOf(u')');
    const qsizetype open = text.indexOf(u'(', closeBefore + 1);
    if (open < 0 || open >= end - 1)
        return text;
    qsizetype cut = open;
    while (cut > 0 && text[cut - 1].isSpace())
        --cut;
    return text.left(cut);
}

} // namespace

std::optional<QDateTime> date(const QString& text)
{
    if (text.size() > maxDateLength)
        return std::nullopt;
    const QStringView trimmed = detail::trimSpacesAndTabs(withoutTrailingComment(text));
    // A text that fits two layouts gets the same time from both, so the order affects only the
    // cost.
    for (const DateLayout& layout : kLayouts) {
        if (auto result = parse(trimmed, layout))
            return result;
    }
    return std::nullopt;
}

} // namespace velmora::MIME
