/*
 * Carries a failure as a value that can be thrown, read back and compared. Each case has its own
 * static factory, and the constructor is private, so callers cannot pair a case with a payload
 * that its factory does not take. The getters return that payload, and errorDescription and what()
 * turn the error into text.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>

namespace velmora {

// The one error of file operations: a case with the path concerned and a
// fixed user-facing text (errorDescription, through L).
class ToolError : public std::exception {
public:
    enum class Kind {
        invalidArguments,
        pathNotAuthorized,
        notFound,
        notADirectory,
        isADirectory,
        permissionDenied,
        fileTooLarge,
        unsupportedEncoding,
        alreadyExists,
        ioError,
        noAuthorizedDirectories,
        cancelled,
    };

    static ToolError invalidArguments(const QString& what);
    static ToolError pathNotAuthorized(const QString& path, const QStringList& authorizedRoots);
    static ToolError notFound(const QString& path);
    static ToolError notADirectory(const QString& path);
    static ToolError isADirectory(const QString& path);
    static ToolError permissionDenied(const QString& path);
    static ToolError fileTooLarge(const QString& path, qint64 size, qint64 limit);
    static ToolError unsupportedEncoding(const QString& path);
    static ToolError alreadyExists(const QString& path);
    static ToolError ioError(const QString& message);
    static ToolError noAuthorizedDirectories();
    static ToolError cancelled();

    Kind kind() const { return m_kind; }
    // The path, or for invalidArguments and ioError the text payload.
    const QString& text() const { return m_text; }
    const QStringList& authorizedRoots() const { return m_authorizedRoots; }
    qint64 size() const { return m_size; }
    qint64 limit() const { return m_limit; }

    QString errorDescription() const;
    const char* what() const noexcept override;

    // Compares the case and the whole payload, so two notFound errors for different paths are
    // unequal.
    bool operator==(const ToolError& other) const
    {
        return m_kind == other.m_kind && m_text == other.m_text && m_authorizedRoots == other.m_authorizedRoots
            && m_size == other.m_size && m_limit == other.m_limit;
    }

private:
    // Takes only the case and the text: a factory with roots or sizes to carry has to set them
    // afterwards, and otherwise they stay empty or 0.
    explicit ToolError(Kind kind, QString text = {});

    Kind m_kind;
    QString m_text;
    QStringList m_authorizedRoots;
    qint64 m_size = 0;
    qint64 m_limit = 0;
    // Mutable because what() is const. It is left out of operator==, so having called what() on
    // one of two equal errors does not make them differ.
    mutable QByteArray m_what; // UTF-8 of errorDescription, made on first what()
};

} // namespace velmora
