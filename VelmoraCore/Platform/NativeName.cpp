#include "Platform/NativeName.h"

#include <cstdint>

namespace velmora::NativeName {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kEscapeFirst = 0xDC80;
constexpr char16_t kEscapeLast = 0xDCFF;

// Whether any UTF-16 unit is a surrogate, in one pass without a branch (the
// compiler vectorizes it).
bool hasSurrogates(const QString& text)
{
    const auto* units = text.utf16();
    unsigned found = 0;
    for (qsizetype i = 0, size = text.size(); i < size; ++i)
        found |= unsigned(units[i] - 0xD800u < 0x800u);
    return found != 0;
}

// The length of the valid UTF-8 sequence starting at `at`, or 0.
size_t validSequence(const unsigned char* data, size_t at, size_t size, char32_t& code)
{
    const unsigned char lead = data[at];
    size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + length > size)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = data[at + i];
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void appendUtf8(QByteArray& out, char32_t code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

QString decode(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    // The common case, plain ASCII, needs no escaping.
    size_t at = 0;
    while (at < size && data[at] < 0x80)
        ++at;
    if (at == size)
        return QString::fromLatin1(bytes.data(), qsizetype(size));
    QString out;
    out.reserve(qsizetype(size));
    out.append(QLatin1String(bytes.data(), qsizetype(at)));
    while (at < size) {
        char32_t code = 0;
        const size_t length = validSequence(data, at, size, code);
        if (length == 0) {
            out.append(QChar(char16_t(kEscapeBase + data[at])));
            ++at;
            continue;
        }
        if (code >= 0x10000) {
            out.append(QChar(char16_t(0xD800 + ((code - 0x10000) >> 10))));
            out.append(QChar(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF))));
        } else {
            out.append(QChar(char16_t(code)));
        }
        at += length;
    }
    return out;
}

QString decode(const QByteArray& bytes)
{
    return decode(std::string_view(bytes.constData(), size_t(bytes.size())));
}

QString decode(const char* bytes)
{
    return decode(std::string_view(bytes));
}

QByteArray encode(const QString& text)
{
    // Without surrogates (no escaped byte, nothing above U+FFFF) the bytes
    // are the plain UTF-8 that Qt's own converter writes faster.
    if (!hasSurrogates(text))
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            out.append(char(unit));
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < size && text[i + 1].isLowSurrogate()) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (unit >= kEscapeFirst && unit <= kEscapeLast) {
            out.append(char(unit - kEscapeBase));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, 0xFFFD); // a lone surrogate no decode made
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

bool hasEscapedBytes(const QString& text)
{
    // Escaped bytes are surrogates; a text without any (nearly every path)
    // is answered by one pass the compiler can vectorize.
    if (!hasSurrogates(text))
        return false;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < size && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (unit >= kEscapeFirst && unit <= kEscapeLast)
            return true;
    }
    return false;
}

} // namespace velmora::NativeName
