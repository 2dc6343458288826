#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <QByteArray>

#include <optional>

// Small text helpers shared by the MIME decoders; not part of their interface.
namespace velmora::MIME::detail {

// The tab and the Unicode space separators (the no-break space included),
// never line breaks.
inline bool isSpaceOrTab(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || u == u'\t';
    return c.category() == QChar::Separator_Space;
}

inline QStringView trimSpacesAndTabs(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The bytes as UTF-8 when they are valid UTF-8.
std::optional<QString> strictUtf8(const QByteArray& bytes);

} // namespace velmora::MIME::detail
