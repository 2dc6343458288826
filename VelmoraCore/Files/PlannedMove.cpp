/*
 * Derives the folder of a planned move from its target path, and converts the move to and from
 * JSON and into a hash.
 */
#include "Files/PlannedMove.h"

#include "Store/JsonCoding.h"

#include <QHashFunctions>

namespace velmora {

QString PlannedMove::destinationFolder() const
{
    QStringView path(destination);
    // Trailing slashes go first, but a lone "/" stays: "/a/b/" gives "/a", just as "/a/b" does.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    // With the only slash at the front, cutting there would leave nothing, so "/b.txt" gives "/".
    // A path without a slash has already returned an empty string.
    return slash == 0 ? QStringLiteral("/") : path.left(slash).toString();
}

QJsonObject PlannedMove::toJson() const
{
    QJsonObject object{
        {QStringLiteral("source"), source},
        {QStringLiteral("destination"), destination},
        {QStringLiteral("category"), toRaw(category)},
        {QStringLiteral("sizeBytes"), sizeBytes},
    };
    if (ruleName)
        object.insert(QStringLiteral("ruleName"), *ruleName);
    return object;
}

PlannedMove PlannedMove::fromJson(const QJsonValue& value, const QString& codingPath)
{
    const QJsonObject object = json::toObject(value, codingPath);
    PlannedMove move;
    move.source = json::read(object, QStringLiteral("source"), codingPath, json::toString);
    move.destination = json::read(object, QStringLiteral("destination"), codingPath, json::toString);
    move.category = json::read(object, QStringLiteral("category"), codingPath, [](const QJsonValue& v, const QString& path) {
        return json::toEnum<FileCategory>(v, path, QStringLiteral("FileCategory"));
    });
    move.sizeBytes = json::read(object, QStringLiteral("sizeBytes"), codingPath, json::toInt64);
    // Older or default moves aside, a missing member simply leaves ruleName unset; a present one
    // must still be a string.
    if (const std::optional<QJsonValue> name = json::optional(object, QStringLiteral("ruleName")))
        move.ruleName = json::toString(*name, json::memberPath(codingPath, QStringLiteral("ruleName")));
    return move;
}

size_t qHash(const PlannedMove& move, size_t seed)
{
    // Whether a name exists is hashed on its own, because operator== tells an absent name from an
    // empty one while value_or makes them look the same.
    return qHashMulti(seed, move.source, move.destination, int(move.category), move.sizeBytes,
                      move.ruleName.has_value(), move.ruleName.value_or(QString()));
}

} // namespace velmora
