#include "Store/Redactor.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <vector>

namespace velmora::Redactor {

namespace {

struct Rule {
    QRegularExpression expression;
    QString replacement;
};

const std::vector<Rule>& rules()
{
    // Built once, thread-safe static initialisation; a rule whose pattern
    // fails to compile is left out.
    static const std::vector<Rule> compiled = [] {
        const std::pair<const char*, const char*> sources[] = {
            {R"(\b(sk|pk|rk)-[A-Za-z0-9_\-]{12,})", "\\1-[REDACTED]"},
            {R"((?i)\bbearer\s+[A-Za-z0-9._\-+/=]{8,})", "Bearer [REDACTED]"},
            {R"((?i)\b(api[_-]?key|access[_-]?token|secret|password|passwd|token)(\s*["']?\s*[:=]\s*["']?)[^\s"',}]+)",
             "\\1\\2[REDACTED]"},
            {R"(\bgh[pousr]_[A-Za-z0-9]{20,})", "[REDACTED_GITHUB_TOKEN]"},
            {R"(\bAKIA[A-Z0-9]{16}\b)", "[REDACTED_AWS_KEY]"},
        };
        std::vector<Rule> out;
        for (const auto& [pattern, replacement] : sources) {
            QRegularExpression expression(QString::fromUtf8(pattern));
            if (!expression.isValid())
                continue;
            expression.optimize();
            out.push_back({expression, QString::fromUtf8(replacement)});
        }
        return out;
    }();
    return compiled;
}

} // namespace

QString mask(const QString& text)
{
    QString out = text;
    for (const Rule& rule : rules())
        out.replace(rule.expression, rule.replacement);
    return out;
}

qsizetype characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString leadingCharacters(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    if (text.size() <= count)
        return text; // no more characters than code units
    // The boundary finder analyses all of the text it is given, so it gets a
    // window that grows until it holds `count` characters. A boundary found
    // before the window's end is one of the whole text too: the rules look
    // only at the characters before it and the one after it.
    qsizetype window = count * 2 + 16;
    while (true) {
        const bool whole = window >= text.size();
        const QString part = whole ? text : text.left(window);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, part);
        qsizetype seen = 0;
        qsizetype position = 0;
        while (seen < count) {
            const qsizetype next = finder.toNextBoundary();
            if (next == -1 || (!whole && next >= window))
                break;
            position = next;
            ++seen;
        }
        if (seen == count)
            return text.left(position);
        if (whole)
            return text;
        window *= 2;
    }
}

QString truncate(const QString& text, int maxLength)
{
    // A text of no more UTF-16 units than the limit cannot have more characters.
    if (text.size() <= maxLength)
        return text;
    const qsizetype total = characterCount(text);
    if (total <= maxLength)
        return text;
    return leadingCharacters(text, maxLength) + QStringLiteral("… [truncated, ") + QString::number(total)
        + QStringLiteral(" chars total]");
}

QString redact(const QString& text, int maxLength)
{
    return truncate(mask(text), maxLength);
}

QString describe(const QString& text)
{
    return u'<' + QString::number(characterCount(text)) + QStringLiteral(" chars>");
}

} // namespace velmora::Redactor
