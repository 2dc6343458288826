#include "Platform/PlatformError.h"

#include <cstring>

namespace velmora {

namespace {

// strerror_r comes in two flavours: the GNU one returns the text, the XSI one
// fills the buffer and returns a status. Overloads pick whichever is declared.
[[maybe_unused]] const char* messageOf(const char* result, const char*)
{
    return result;
}

[[maybe_unused]] const char* messageOf(int result, const char* buffer)
{
    return result == 0 ? buffer : nullptr;
}

} // namespace

PlatformError::PlatformError(QString domain, int code, QString description,
                             std::shared_ptr<const PlatformError> underlying)
    : m_domain(std::move(domain))
    , m_code(code)
    , m_description(std::move(description))
    , m_underlying(std::move(underlying))
    , m_what(m_description.toUtf8())
{
}

PlatformError PlatformError::posix(int code)
{
    return PlatformError(QString::fromLatin1(posixErrorDomain), code, systemMessage(code));
}

bool PlatformError::isPosix() const
{
    return m_domain == QLatin1String(posixErrorDomain);
}

bool PlatformError::isCocoa() const
{
    return m_domain == QLatin1String(cocoaErrorDomain);
}

QString systemMessage(int code)
{
    char buffer[256] = {};
    const char* message = messageOf(::strerror_r(code, buffer, sizeof buffer), buffer);
    if (message == nullptr || *message == '\0')
        return QStringLiteral("Unknown error %1").arg(code);
    return QString::fromLocal8Bit(message);
}

} // namespace velmora
