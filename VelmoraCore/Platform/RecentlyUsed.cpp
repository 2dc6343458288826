/*
 * Reads the desktop's bookmark file once into a hash from local path to newest use, then answers
 * queries from that hash alone. The lookup function puts the reading off until its first call and
 * shares one index among its copies.
 */
#include "Platform/RecentlyUsed.h"

#include "Platform/SmallFile.h"

#include <QUrl>
#include <QXmlStreamReader>

#include <memory>
#include <mutex>

namespace velmora {

namespace {

// Times with an offset are converted, so 12:00:00+02:00 becomes 10:00 UTC; empty or unparsable
// text counts as no time.
std::optional<QDateTime> parseTime(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

} // namespace

RecentlyUsed::RecentlyUsed(const QString& xbelPath)
{
    const std::optional<QByteArray> text = SmallFile::read(xbelPath, maximumBytes);
    if (!text)
        return;
    QXmlStreamReader xml(*text);
    // atEnd() also turns true after a parse error, which ends the loop and keeps the entries
    // inserted so far.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"bookmark")
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QUrl url(attributes.value(QLatin1StringView("href")).toString(), QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            continue;
        std::optional<QDateTime> newest;
        for (QLatin1StringView name : {QLatin1StringView("visited"), QLatin1StringView("modified")}) {
            const std::optional<QDateTime> time = parseTime(attributes.value(name));
            if (time && (!newest || *time > *newest))
                newest = time;
        }
        if (!newest)
            continue;
        // Percent escapes are decoded here, so "a%20b" is stored as "a b"; lastUsed compares this
        // decoded spelling exactly.
        const QString path = url.toLocalFile();
        // A path listed twice keeps its newer time, whatever the order of the entries.
        auto existing = m_lastUsed.find(path);
        if (existing == m_lastUsed.end())
            m_lastUsed.insert(path, *newest);
        else if (*newest > existing.value())
            existing.value() = *newest;
    }
}

QString RecentlyUsed::defaultPath()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is treated like an unset one.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/recently-used.xbel");
}

std::optional<QDateTime> RecentlyUsed::lastUsed(const QString& path) const
{
    auto found = m_lastUsed.constFind(path);
    if (found == m_lastUsed.constEnd())
        return std::nullopt;
    return found.value();
}

std::function<std::optional<QDateTime>(const QString&)> recentlyUsedLookup()
{
    struct Shared {
        std::once_flag once;
        std::unique_ptr<const RecentlyUsed> index;
    };
    auto shared = std::make_shared<Shared>();
    return [shared](const QString& path) {
        // Threads that arrive during the first call wait here until the index is built; later
        // changes to the file are not seen.
        std::call_once(shared->once,
                       [&] { shared->index = std::make_unique<const RecentlyUsed>(RecentlyUsed::defaultPath()); });
        return shared->index->lastUsed(path);
    };
}

} // namespace velmora
