#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace velmora {

// One logical IMAP response line as the client reads it: the text of the
// line with its literals kept apart as raw bytes, in wire order (text,
// literal, text, …, text). A text part before a literal ends just before
// the literal's "{n}" announcement. A plain value.
struct IMAPLine {
    struct Part {
        enum class Kind { text, literal };
        Kind kind = Kind::text;
        QByteArray bytes;

        static Part text(QByteArray bytes) { return {Kind::text, std::move(bytes)}; }
        static Part literal(QByteArray bytes) { return {Kind::literal, std::move(bytes)}; }
        bool operator==(const Part&) const = default;
    };

    QList<Part> parts;

    IMAPLine() = default;
    explicit IMAPLine(QList<Part> parts) : parts(std::move(parts)) {}
    // One text part holding the UTF-8 of `text`.
    explicit IMAPLine(const QString& text);

    // The line as text: text parts as UTF-8 (invalid sequences replaced),
    // each literal as "{n}" with its byte count; a literal's content is
    // never shown.
    QString description() const;

    bool operator==(const IMAPLine&) const = default;
};

} // namespace velmora
