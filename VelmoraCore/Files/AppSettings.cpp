#include "Files/AppSettings.h"

#include "Store/DirectoryAuthorizer.h"
#include "Store/JsonCoding.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace velmora {

namespace {

const QString kAuthorizedDirectories = QStringLiteral("authorizedDirectories");
const QString kOrganizerRules = QStringLiteral("organizerRules");
const QString kWatchForNewFiles = QStringLiteral("watchForNewFiles");
const QString kHasCompletedOnboarding = QStringLiteral("hasCompletedOnboarding");
const QString kMailAccount = QStringLiteral("mailAccount");
const QString kMailFolders = QStringLiteral("mailFolders");
const QString kMailKeptSenders = QStringLiteral("mailKeptSenders");
const QString kLogLevel = QStringLiteral("logLevel");

// The form in which the authorised-folder gate reads a folder entry:
// trimmed, "~" expanded, canonical; nothing for an entry that is not an
// absolute path and so can never be a root.
std::optional<QString> canonicalRoot(const QString& entry)
{
    const DirectoryAuthorizer gate({entry}, QStringList{});
    if (gate.rootPaths().isEmpty())
        return std::nullopt;
    return gate.rootPaths().first();
}

LogLevel readLogLevel(const QJsonValue& value, const QString& path)
{
    const qint64 raw = json::toInt64(value, path);
    if (const std::optional<LogLevel> level = fromRaw<LogLevel>(raw))
        return *level;
    throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                        QStringLiteral("Cannot initialize LogLevel from invalid Int value %1").arg(raw));
}

QList<OrganizerRule> readRules(const QJsonValue& value, const QString& path)
{
    const auto readRule = [](const QJsonValue& v, const QString& p) { return OrganizerRule::fromJson(v, p); };
    return json::toList(value, path, readRule);
}

} // namespace

AppSettings AppSettings::sanitized() const
{
    AppSettings copy = *this;
    QStringList kept;
    for (const QString& entry : authorizedDirectories) {
        if (!entry.isEmpty() && !kept.contains(entry))
            kept.append(entry);
    }
    copy.authorizedDirectories = kept;
    return copy;
}

AuthorizedDirectoriesAddition AppSettings::addingAuthorizedDirectories(const QStringList& paths) const
{
    AuthorizedDirectoriesAddition result{*this, {}};
    QStringList& entries = result.settings.authorizedDirectories;
    for (const QString& path : paths) {
        // A path the gate would drop (empty, relative) is never added: read
        // as "/" it would otherwise replace every authorised folder.
        const std::optional<QString> added = canonicalRoot(path);
        if (!added)
            continue;
        // Stored entries are compared in the gate's form too, so that a
        // stored "~/Documents/x" is recognised as lying inside an added
        // "~/Documents" or its expanded path. Read again for every path, so
        // a later path inside an earlier one of the same call is skipped.
        QList<std::optional<QString>> roots;
        roots.reserve(entries.size());
        for (const QString& entry : std::as_const(entries))
            roots.append(canonicalRoot(entry));
        if (std::any_of(roots.begin(), roots.end(), [&](const std::optional<QString>& root) {
                return root && DirectoryAuthorizer::isDescendant(*added, *root);
            }))
            continue;
        QStringList kept;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (!(roots[i] && DirectoryAuthorizer::isDescendant(*roots[i], *added)))
                kept.append(entries[i]);
        }
        kept.append(path);
        entries = std::move(kept);
        result.added.append(path);
    }
    return result;
}

QJsonObject AppSettings::toJson() const
{
    QJsonArray rules;
    for (qsizetype i = 0; i < organizerRules.size(); ++i)
        rules.append(organizerRules.at(i).toJson(json::indexPath(kOrganizerRules, i)));
    QJsonObject object{
        {kAuthorizedDirectories, QJsonArray::fromStringList(authorizedDirectories)},
        {kOrganizerRules, rules},
        {kWatchForNewFiles, watchForNewFiles},
        {kHasCompletedOnboarding, hasCompletedOnboarding},
        {kMailFolders, QJsonArray::fromStringList(mailFolders)},
        {kMailKeptSenders, QJsonArray::fromStringList(mailKeptSenders)},
        {kLogLevel, toRaw(logLevel)},
    };
    if (mailAccount)
        object.insert(kMailAccount, mailAccount->toJson());
    return object;
}

QByteArray AppSettings::toJsonData() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

AppSettings AppSettings::fromJson(const QJsonObject& object, QStringList* damaged)
{
    AppSettings settings;
    // Members are read in this order; it decides only which error surfaces.
    if (const auto value = json::optional(object, kAuthorizedDirectories))
        settings.authorizedDirectories = json::toStringList(*value, kAuthorizedDirectories);
    if (const auto value = json::optional(object, kLogLevel))
        settings.logLevel = readLogLevel(*value, kLogLevel);
    if (const auto value = json::optional(object, kOrganizerRules)) {
        try {
            settings.organizerRules = readRules(*value, kOrganizerRules);
        } catch (const DecodingError& error) {
            // A damaged rule list costs only the rules.
            settings.organizerRules.clear();
            if (damaged)
                damaged->append(error.errorDescription());
        }
    }
    if (const auto value = json::optional(object, kWatchForNewFiles))
        settings.watchForNewFiles = json::toBool(*value, kWatchForNewFiles);
    if (const auto value = json::optional(object, kHasCompletedOnboarding))
        settings.hasCompletedOnboarding = json::toBool(*value, kHasCompletedOnboarding);
    if (const auto value = json::optional(object, kMailAccount)) {
        try {
            settings.mailAccount = MailAccount::fromJson(*value, kMailAccount);
        } catch (const DecodingError& error) {
            // A damaged account costs only the account; the user signs in again.
            settings.mailAccount.reset();
            if (damaged)
                damaged->append(error.errorDescription());
        }
    }
    if (const auto value = json::optional(object, kMailFolders))
        settings.mailFolders = json::toStringList(*value, kMailFolders);
    if (const auto value = json::optional(object, kMailKeptSenders))
        settings.mailKeptSenders = json::toStringList(*value, kMailKeptSenders);
    return settings;
}

AppSettings AppSettings::fromJsonData(const QByteArray& data, QStringList* damaged)
{
    return fromJson(json::parseObject(data), damaged);
}

} // namespace velmora
