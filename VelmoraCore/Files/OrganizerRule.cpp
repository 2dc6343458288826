/*
 * Tests a scanned file against a user's rule, turns the rule's destination template into a folder
 * path, and converts the rule to and from JSON. A template goes through destinationProblem first;
 * only then does destinationFolder fill in the placeholders, anchor the text and normalise it.
 * authorizedDestinationFolder hands that path on to the authorizer, which has the last word before
 * a move. The tests themselves belong to RuleCondition; here they are only joined with "and".
 */
#include "Files/OrganizerRule.h"

#include "Files/LocalDates.h"
#include "Files/ScannedFile.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/JsonCoding.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"

#include <QHashFunctions>
#include <QJsonArray>

namespace velmora {

namespace {

// Compared with whole path components: "a/../b" is refused, while a folder called "a..b" passes.
const QString kParentFolder = QStringLiteral("..");

QString fillTemplate(QString text, const ScannedFile& file, LocalDates& dates)
{
    const QString year = QStringLiteral("{year}");
    const QString month = QStringLiteral("{month}");
    // The date is worked out only when a placeholder asks for it. For a file created on 5 March
    // 2024, "{year}-{month}" becomes "2024-03"; without a creation date the modification date
    // serves, and without either the current time.
    if (text.contains(year) || text.contains(month)) {
        // Sorting by date prefers when the file came into being.
        const QDateTime when = file.created().value_or(file.modified().value_or(QDateTime::currentDateTime()));
        const QDate date = dates.dateOf(when);
        text.replace(year, QString::number(date.year()));
        text.replace(month, QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')));
    }
    text.replace(QStringLiteral("{type}"), FileCategories::folderName(file.category));
    return text;
}

} // namespace

bool OrganizerRule::matches(const ScannedFile& file, const QDateTime& now) const
{
    // Without this test a rule with no conditions would skip the loop, reach the final return and
    // claim every file.
    if (!isEnabled || conditions.isEmpty())
        return false;
    for (const RuleCondition& condition : conditions) {
        if (!condition.matches(file, now))
            return false;
    }
    return true;
}

std::optional<QString> OrganizerRule::destinationProblem() const
{
    // Trimmed exactly as in destinationFolder, so that the template checked is also the template
    // used.
    const QString trimmed = trimmingSpacesAndTabs(destination);
    if (trimmed.isEmpty())
        return L("Destination folder is empty.");
    if (trimmed.split(u'/', Qt::SkipEmptyParts).contains(kParentFolder))
        return L("Destination may not contain “..”.");
    if (trimmed.contains(QChar(u'\0')))
        return L("Destination contains an invalid character.");
    return std::nullopt;
}

std::optional<QString> OrganizerRule::destinationFolder(const ScannedFile& file) const
{
    LocalDates dates;
    return destinationFolder(file, dates);
}

std::optional<QString> OrganizerRule::destinationFolder(const ScannedFile& file, LocalDates& dates) const
{
    if (destinationProblem())
        return std::nullopt;
    // Trailing slashes need no care: the lexical normalisation drops them.
    QString text = fillTemplate(trimmingSpacesAndTabs(destination), file, dates);
    // Decided on the filled-in text. For a file in "/data/in", "Invoices/2024" becomes
    // "/data/in/Invoices/2024", while "/archive/2024" keeps its own root.
    if (text.startsWith(u'~') || text.startsWith(u'/'))
        text = DirectoryAuthorizer::expandTilde(text);
    else
        text = file.parentPath() + u'/' + text;
    return DirectoryAuthorizer::lexicallyNormalize(text);
}

QString OrganizerRule::authorizedDestinationFolder(const ScannedFile& file, const DirectoryAuthorizer& authorizer) const
{
    // This check also makes the dereference below valid: destinationFolder comes back empty only
    // when there is a destination problem.
    if (const std::optional<QString> problem = destinationProblem())
        throw ToolError::invalidArguments(*problem);
    // The lexical folder may still reach outside through a symbolic link or
    // name an absolute place; the gate resolves and checks the real one.
    return authorizer.authorize(*destinationFolder(file));
}

QString OrganizerRule::summary() const
{
    QString conditionText;
    if (conditions.isEmpty()) {
        conditionText = L("(no conditions)");
    } else {
        QStringList parts;
        for (const RuleCondition& condition : conditions)
            parts.append(condition.summary());
        conditionText = parts.join(L(" and "));
    }
    return L("If %@ → %@", {conditionText, destination});
}

const QList<OrganizerRule>& OrganizerRule::examples()
{
    // Built on the first call, so the ids and localised texts stay the same for the rest of the
    // run; the next run creates new ids.
    static const QList<OrganizerRule> rules = {
        {QUuid::createUuid(), L("Invoices"), true,
         {RuleCondition::nameContains(QStringLiteral("invoice")), RuleCondition::extensionIs({QStringLiteral("pdf")})},
         L("Invoices/{year}")},
        {QUuid::createUuid(), L("Screenshots"), true,
         {RuleCondition::nameContains(QStringLiteral("Screenshot")), RuleCondition::categoryIs(FileCategory::images)},
         L("Screenshots/{year}-{month}")},
        {QUuid::createUuid(), L("3D prints"), true,
         {RuleCondition::extensionIs({QStringLiteral("stl"), QStringLiteral("3mf"), QStringLiteral("gcode")})},
         L("3D Prints")},
    };
    return rules;
}

QJsonObject OrganizerRule::toJson(const QString& codingPath) const
{
    QJsonArray conditionArray;
    // Each condition gets a path with its own index, so that an encoding error can tell which one
    // failed.
    const QString conditionsPath = json::memberPath(codingPath, QStringLiteral("conditions"));
    for (qsizetype i = 0; i < conditions.size(); ++i)
        conditionArray.append(conditions.at(i).toJson(json::indexPath(conditionsPath, i)));
    return QJsonObject{
        {QStringLiteral("id"), json::uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("isEnabled"), isEnabled},
        {QStringLiteral("conditions"), conditionArray},
        {QStringLiteral("destination"), destination},
    };
}

OrganizerRule OrganizerRule::fromJson(const QJsonValue& value, const QString& codingPath)
{
    const QJsonObject object = json::toObject(value, codingPath);
    const auto readCondition = [](const QJsonValue& v, const QString& path) { return RuleCondition::fromJson(v, path); };
    const auto readConditions = [&](const QJsonValue& v, const QString& path) {
        return json::toList(v, path, readCondition);
    };
    OrganizerRule rule;
    rule.id = json::read(object, QStringLiteral("id"), codingPath, json::toUuid);
    rule.name = json::read(object, QStringLiteral("name"), codingPath, json::toString);
    rule.isEnabled = json::read(object, QStringLiteral("isEnabled"), codingPath, json::toBool);
    rule.conditions = json::read(object, QStringLiteral("conditions"), codingPath, readConditions);
    // The template is not checked while reading: a rule with an unusable destination still loads,
    // and destinationProblem reports it when asked.
    rule.destination = json::read(object, QStringLiteral("destination"), codingPath, json::toString);
    return rule;
}

size_t qHash(const OrganizerRule& rule, size_t seed)
{
    using ::qHash;
    // Covers the same members as operator==, so equal rules hash alike. The running seed passes
    // through the conditions in turn, which makes their order count, as it does for equality.
    seed = qHashMulti(seed, rule.id, rule.name, rule.isEnabled, rule.conditions.size());
    for (const RuleCondition& condition : rule.conditions)
        seed = qHash(condition, seed);
    return qHash(rule.destination, seed);
}

} // namespace velmora
