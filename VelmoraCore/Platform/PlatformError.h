#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>

namespace velmora {

// An error as the operating system reports it: a domain, a numeric code, the
// system's description and, optionally, the lower-level error it wraps.
// Errors of the POSIX domain carry an errno value; the file-manager domain
// keeps the codes of a platform file manager so that every row of the error
// mapping stays reachable. Thrown by the platform layer; FileErrorMapper turns
// it into a ToolError. A plain value, safe to copy between threads.
class PlatformError : public std::exception {
public:
    static constexpr auto posixErrorDomain = "NSPOSIXErrorDomain";
    static constexpr auto cocoaErrorDomain = "NSCocoaErrorDomain";

    PlatformError(QString domain, int code, QString description,
                  std::shared_ptr<const PlatformError> underlying = nullptr);

    // An errno value with the system's message for it.
    static PlatformError posix(int code);

    const QString& domain() const { return m_domain; }
    int code() const { return m_code; }
    const QString& description() const { return m_description; }
    // The error this one wraps, or null.
    const PlatformError* underlying() const { return m_underlying.get(); }

    bool isPosix() const;
    bool isCocoa() const;

    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_domain;
    int m_code;
    QString m_description;
    std::shared_ptr<const PlatformError> m_underlying;
    QByteArray m_what;
};

// Codes of the file-manager domain that the error mapping knows by name.
namespace CocoaErrorCode {
inline constexpr int fileNoSuchFile = 4;
inline constexpr int fileReadNoPermission = 257;
inline constexpr int fileReadNoSuchFile = 260;
inline constexpr int fileReadInapplicableStringEncoding = 261;
inline constexpr int fileWriteNoPermission = 513;
inline constexpr int fileWriteFileExists = 516;
} // namespace CocoaErrorCode

// The system's message for an errno value (strerror_r), in the C library's
// current language.
QString systemMessage(int code);

} // namespace velmora
