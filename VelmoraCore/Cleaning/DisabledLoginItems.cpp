/*
 * Keeps a list of login items in a JSON file and hands out one mutex for each path. Reading turns
 * the file's bytes into entries through decode, and saving passes the output of encode to an
 * atomic replace inside an opened folder. Neither read nor save takes the lock, so a caller that
 * reads, changes and writes back must hold it over the whole sequence.
 */
#include "Cleaning/DisabledLoginItems.h"

#include "Platform/AtomicFile.h"
#include "Platform/Directories.h"
#include "Store/DataFolder.h"
#include "Store/JsonCoding.h"
#include "Store/JsonFileStore.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace velmora {

namespace {

// Only the user may read what the file names.
constexpr mode_t fileMode = 0600;

} // namespace

DisabledLoginItems::DisabledLoginItems(QString path)
    : m_path(std::move(path))
{
}

QString DisabledLoginItems::defaultPath()
{
    return DataFolder::path() + u'/' + QLatin1String(fileName);
}

std::mutex& DisabledLoginItems::lock() const
{
    // Never freed: values of any lifetime may hold a reference.
    static std::mutex registryLock;
    static auto* locks = new QHash<QString, std::shared_ptr<std::mutex>>();
    const std::lock_guard guard(registryLock);
    // The key is the path text exactly as given, so values must spell a path alike to share its
    // mutex. A path seen for the first time gets a null pointer here, filled below.
    std::shared_ptr<std::mutex>& entry = (*locks)[m_path];
    if (!entry)
        entry = std::make_shared<std::mutex>();
    // The mutex sits behind a pointer that the table keeps, so this reference stays valid when the
    // hash grows and moves its entries.
    return *entry;
}

QList<DisabledLoginItems::Entry> DisabledLoginItems::read() const
{
    const std::optional<QByteArray> bytes = JsonFileStore::read(m_path);
    if (!bytes)
        return {};
    return decode(*bytes);
}

void DisabledLoginItems::save(const QList<Entry>& entries) const
{
    // Reached without following a link slipped in below the data folder.
    const UniqueFd folder = Directories::openStoreFolder(DataFolder::folderOf(m_path), true, DataFolder::folderMode);
    // Only the last path component is passed, because the folder is already open.
    AtomicFile::replaceAt(folder.get(), QFile::encodeName(m_path.mid(m_path.lastIndexOf(u'/') + 1)), encode(entries),
                          fileMode);
}

QByteArray DisabledLoginItems::encode(const QList<Entry>& entries)
{
    QJsonArray array;
    for (const Entry& entry : entries)
        array.append(QJsonObject{{QStringLiteral("name"), entry.name},
                                 {QStringLiteral("path"), entry.path},
                                 {QStringLiteral("hidden"), entry.hidden}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<DisabledLoginItems::Entry> DisabledLoginItems::decode(const QByteArray& bytes)
{
    const QJsonArray array = json::parseArray(bytes);
    QList<Entry> entries;
    for (qsizetype i = 0; i < array.size(); ++i) {
        // The index path goes into each helper so that an error can tell which element was wrong.
        // One bad element throws and no partial list is returned.
        const QString at = json::indexPath(QString(), i);
        const QJsonObject object = json::toObject(array[i], at);
        entries.append({json::toString(json::required(object, QStringLiteral("name"), at), json::memberPath(at, QStringLiteral("name"))),
                        json::toString(json::required(object, QStringLiteral("path"), at), json::memberPath(at, QStringLiteral("path"))),
                        json::toBool(json::required(object, QStringLiteral("hidden"), at), json::memberPath(at, QStringLiteral("hidden")))});
    }
    return entries;
}

} // namespace velmora
