#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace velmora {

// The failure of one of the program's own JSON files: which file, what went
// wrong and why (a system reason, or what is wrong with the contents).
class JsonFileError : public std::exception {
public:
    enum class Kind {
        unreadable, // the file exists but could not be read
        damaged,    // its contents are not what the program wrote
        unwritable, // it (or its folder) could not be written
    };

    static JsonFileError unreadable(const QString& path, const QString& reason);
    static JsonFileError damaged(const QString& path, const QString& reason);
    static JsonFileError unwritable(const QString& path, const QString& reason);

    Kind kind() const { return m_kind; }
    const QString& path() const { return m_path; }
    const QString& reason() const { return m_reason; }

    QString errorDescription() const;
    const char* what() const noexcept override;

    bool operator==(const JsonFileError& other) const
    {
        return m_kind == other.m_kind && m_path == other.m_path && m_reason == other.m_reason;
    }

private:
    JsonFileError(Kind kind, QString path, QString reason);

    Kind m_kind;
    QString m_path;
    QString m_reason;
    mutable QByteArray m_what; // UTF-8 of errorDescription, made on first what()
};

} // namespace velmora
