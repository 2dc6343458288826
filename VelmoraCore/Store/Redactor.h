#pragma once

#include <QString>

namespace velmora::Redactor {

inline constexpr int maxLoggedLength = 600;

// Masks credentials (API keys, bearer tokens, name=value secrets, GitHub
// tokens, AWS key IDs), then truncates to `maxLength` characters.
QString redact(const QString& text, int maxLength = maxLoggedLength);

// Applies only the masking rules, each over the whole text, in order.
QString mask(const QString& text);

// At most `maxLength` user-perceived characters (grapheme clusters); a longer
// text keeps its first `maxLength` characters and a note of its full length.
QString truncate(const QString& text, int maxLength);

// "<N chars>": the size of a text without its content.
QString describe(const QString& text);

// Number of grapheme clusters in `text`.
qsizetype characterCount(const QString& text);

// The first `count` grapheme clusters of `text`.
QString leadingCharacters(const QString& text, qsizetype count);

} // namespace velmora::Redactor
