/*
 * Turns the text of a desktop entry into a key-value table. read() loads a bounded file and hands
 * it to parse(), which scans line by line, keeps the wanted group and unescapes each value;
 * program() later takes the command out of the stored Exec value.
 */
#include "Platform/DesktopEntry.h"

#include "Platform/SmallFile.h"

#include <QList>

namespace velmora {

QString DesktopEntry::unescaped(const QString& raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // A backslash at the very end has no partner and is kept.
        if (c != u'\\' || i + 1 == raw.size()) {
            out.append(c);
            continue;
        }
        // Taking both characters at once keeps an escaped backslash from starting a new escape:
        // \\s gives \s, not a backslash and a space.
        const QChar next = raw[++i];
        switch (next.unicode()) {
        case 's': out.append(u' '); break;
        case 'n': out.append(u'\n'); break;
        case 't': out.append(u'\t'); break;
        case 'r': out.append(u'\r'); break;
        case '\\': out.append(u'\\'); break;
        default: out.append(c).append(next); break;
        }
    }
    return out;
}

std::optional<DesktopEntry> DesktopEntry::read(const QString& path)
{
    const std::optional<QByteArray> data = SmallFile::read(path, maximumBytes);
    if (!data)
        return std::nullopt;
    return parse(*data);
}

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& data)
{
    DesktopEntry entry;
    bool inGroup = false;
    bool seenGroup = false;
    for (const QByteArray& rawLine : data.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inGroup = line == "[Desktop Entry]";
            seenGroup |= inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        // Splits at the first equals sign, so a value may contain more of them. Lines without one,
        // or with nothing before it, are skipped.
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        if (key.contains('['))
            continue;
        const QString name = QString::fromUtf8(key);
        // The first occurrence of a key counts.
        if (!entry.m_values.contains(name))
            entry.m_values.insert(name, unescaped(QString::fromUtf8(line.mid(equals + 1).trimmed())));
    }
    if (!seenGroup)
        return std::nullopt;
    return entry;
}

QString DesktopEntry::program() const
{
    const QString exec = m_values.value(QStringLiteral("Exec")).trimmed();
    if (exec.isEmpty())
        return {};
    if (exec.startsWith(u'"')) {
        const qsizetype end = exec.indexOf(u'"', 1);
        // For "/opt/My App/run" %U the closing quote is at 16, so 15 characters are taken, space
        // included. An unclosed quote takes the rest.
        return end < 0 ? exec.mid(1) : exec.mid(1, end - 1);
    }
    return exec.section(u' ', 0, 0);
}

} // namespace velmora
