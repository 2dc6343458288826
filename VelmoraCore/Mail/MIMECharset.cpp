#include "Mail/MIME.h"
#include "Mail/MIMEText.h"

#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>

namespace velmora::MIME {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// ICU looks names up among the IANA names and aliases it knows; none when
// it knows no such name.
Converter openConverter(const QString& name)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name.toLatin1().constData(), &status));
    if (U_FAILURE(status))
        return nullptr;
    return converter;
}

// The STOP callback makes invalid or unmapped bytes an error instead of a
// substitute character, so such bytes fall through to the UTF-8 and
// Latin-1 readings.
std::optional<QString> decodeWithIcu(const QByteArray& bytes, Converter converter)
{
    UErrorCode status = U_ZERO_ERROR;
    if (!converter)
        return std::nullopt;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return std::nullopt;

    QString text;
    qsizetype capacity = bytes.size() * 2 + 16;
    for (int attempt = 0; attempt < 2; ++attempt) {
        text.resize(capacity);
        status = U_ZERO_ERROR;
        const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()),
                                             int32_t(capacity), bytes.constData(), int32_t(bytes.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            capacity = qsizetype(length) + 1;
            ucnv_reset(converter.get());
            continue;
        }
        if (U_FAILURE(status))
            return std::nullopt;
        text.resize(length);
        return text;
    }
    return std::nullopt;
}

bool isAscii(const QString& name)
{
    for (QChar c : name) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

namespace detail {

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace detail

std::optional<QString> decodeBytes(const QByteArray& bytes, const QString& charset)
{
    qsizetype begin = 0;
    qsizetype end = charset.size();
    auto trimmed = [](QChar c) { return c == u'"' || c == u'\'' || c == u' '; };
    while (begin < end && trimmed(charset[begin]))
        ++begin;
    while (end > begin && trimmed(charset[end - 1]))
        --end;
    const QString name = charset.mid(begin, end - begin).toLower();

    if (!name.isEmpty() && name != u"utf-8" && name != u"utf8" && name != u"us-ascii") {
        Converter converter = isAscii(name) && !name.contains(QChar(0)) ? openConverter(name) : nullptr;
        if (!converter) {
            // A set nobody here knows ("unknown-8bit", a typing error): its
            // bytes are shown as UTF-8 with replacement characters. Read as
            // Latin-1, replacement characters a gateway already put in would
            // show doubly decoded ("ï¿½").
            return QString::fromUtf8(bytes);
        }
        if (auto text = decodeWithIcu(bytes, std::move(converter)))
            return text;
    }
    if (auto text = detail::strictUtf8(bytes))
        return text;
    return QString::fromLatin1(bytes);
}

} // namespace velmora::MIME
