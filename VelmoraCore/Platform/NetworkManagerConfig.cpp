/*
 * Merges the configuration files into one hash when constructed. The constructor first settles the
 * order of the paths, then passes each text it can read to merge, where a later insert replaces an
 * earlier one. Precedence therefore rests on that order alone. value only looks up the result and
 * undoes escapes at that point, so the hash holds raw text.
 */
#include "Platform/NetworkManagerConfig.h"

#include "Platform/DesktopEntry.h"
#include "Platform/SmallFile.h"

#include <QDir>
#include <QMap>

namespace velmora {

namespace {

// These paths have no leading slash because QDir::filePath returns an absolute path unchanged,
// which would bypass `root`.
constexpr auto systemSnippets = "usr/lib/NetworkManager/conf.d";
constexpr auto runSnippets = "run/NetworkManager/conf.d";
constexpr auto etcSnippets = "etc/NetworkManager/conf.d";
constexpr auto mainFile = "etc/NetworkManager/NetworkManager.conf";

// The "*.conf" files of `folder` by name.
QMap<QString, QString> snippetsOf(const QString& folder)
{
    QMap<QString, QString> out;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.conf")}, QDir::Files | QDir::Readable, QDir::Name))
        out.insert(name, dir.filePath(name));
    return out;
}

QString keyOf(const QString& group, const QString& key)
{
    // Lines are split at newlines, so neither part read from a file contains one and two different
    // pairs cannot share a key.
    return group + u'\n' + key;
}

} // namespace

NetworkManagerConfig::NetworkManagerConfig(const QString& root)
{
    const QDir base(root);
    const QMap<QString, QString> system = snippetsOf(base.filePath(QLatin1String(systemSnippets)));
    const QMap<QString, QString> run = snippetsOf(base.filePath(QLatin1String(runSnippets)));
    const QMap<QString, QString> etc = snippetsOf(base.filePath(QLatin1String(etcSnippets)));

    QStringList order;
    for (auto it = system.cbegin(); it != system.cend(); ++it) {
        // The name alone decides: "10-a.conf" in run or etc displaces the whole system file of
        // that name, not just the keys both set.
        if (!run.contains(it.key()) && !etc.contains(it.key()))
            order.append(it.value());
    }
    order.append(base.filePath(QLatin1String(mainFile)));
    QMap<QString, QString> later = run;
    // Replaces the run path where names are equal. The map sorts by name across both folders:
    // run's 10-a and 20-b with etc's 05-c and 20-b give 05-c, 10-a, then etc's 20-b.
    for (auto it = etc.cbegin(); it != etc.cend(); ++it)
        later.insert(it.key(), it.value());
    order.append(later.values());

    for (const QString& path : std::as_const(order)) {
        // A missing main file, or a snippet that cannot be read whole, adds nothing.
        const std::optional<QByteArray> text = SmallFile::read(path);
        if (!text)
            continue;
        m_files.append(path);
        merge(*text, m_values);
    }
}

std::optional<QString> NetworkManagerConfig::value(const QString& group, const QString& key) const
{
    const auto found = m_values.constFind(keyOf(group, key));
    if (found == m_values.cend())
        return std::nullopt;
    return DesktopEntry::unescaped(*found);
}

void NetworkManagerConfig::merge(const QByteArray& text, QHash<QString, QString>& values)
{
    QString group;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A header without "]" or with an empty name clears the group, so the keys after it
            // are skipped instead of landing in the previous group.
            group = close > 0 ? line.mid(1, close - 1) : QString();
            continue;
        }
        // The first "=" divides the line, so "a=b=c" sets "a" to "b=c". A line with no "=" or
        // nothing before it is skipped.
        const qsizetype equals = line.indexOf(u'=');
        if (group.isEmpty() || equals <= 0)
            continue;
        values.insert(keyOf(group, line.left(equals).trimmed()), line.mid(equals + 1).trimmed());
    }
}

} // namespace velmora
