/*
 * Converts stored rule conditions into editor lines and back, and decides whether an edited rule
 * may be saved. A condition fills only the field its kind uses, and the way back reads only that
 * field, after trimming, splitting or limiting it. The save check works on the rule that
 * draftRule() assembles, so it judges the trimmed name rather than the typed one. The problem
 * checker looks at whole rules and also tests the destination against the authorized folders.
 */
#include "Organizer/ConditionDraft.h"

#include "Store/Localization.h"

#include <QDir>
#include <QRegularExpression>

#include <cmath>

namespace velmora::app {

namespace {

// NaN and negatives become 0, the rest at most `limit`.
double clampedNumber(double value, double limit)
{
    // NaN needs its own test: it compares false with everything, so std::min would hand it on to
    // the integer cast of the day count. Positive infinity becomes the limit.
    if (std::isnan(value) || value < 0)
        return 0;
    return std::min(value, limit);
}

} // namespace

ConditionDraft ConditionDraft::from(const RuleCondition& condition)
{
    ConditionDraft draft;
    switch (condition.kind()) {
    case RuleCondition::Kind::nameContains:
        draft.kind = Kind::nameContains;
        draft.text = condition.text();
        break;
    case RuleCondition::Kind::extensionIs:
        draft.kind = Kind::extensionIs;
        // Uses separators that condition() splits at, so an unedited list comes back with the same
        // parts.
        draft.text = condition.extensions().join(QStringLiteral(", "));
        break;
    case RuleCondition::Kind::categoryIs:
        draft.kind = Kind::categoryIs;
        draft.category = condition.category();
        break;
    case RuleCondition::Kind::olderThanDays:
        draft.kind = Kind::olderThan;
        draft.number = double(condition.days());
        break;
    case RuleCondition::Kind::largerThanMB:
        draft.kind = Kind::largerThan;
        draft.number = condition.megabytes();
        break;
    }
    return draft;
}

RuleCondition ConditionDraft::condition() const
{
    switch (kind) {
    case Kind::nameContains: return RuleCondition::nameContains(trimmingSpacesAndTabs(text));
    case Kind::extensionIs: {
        // Commas and spaces each separate, so "jpg, png" has an empty piece between the comma and
        // the space, which SkipEmptyParts drops. Static, so the pattern is built once.
        static const QRegularExpression separators(QStringLiteral("[, ]"));
        return RuleCondition::extensionIs(text.split(separators, Qt::SkipEmptyParts));
    }
    case Kind::categoryIs: return RuleCondition::categoryIs(category);
    // Limited before the cast, so that the value fits into the integer; the fraction is cut off,
    // and 30.9 days become 30.
    case Kind::olderThan: return RuleCondition::olderThanDays(qint64(std::trunc(clampedNumber(number, maxDays))));
    case Kind::largerThan: return RuleCondition::largerThanMB(clampedNumber(number, maxMegabytes));
    }
    // Reached only by a value outside the enum.
    return RuleCondition::nameContains(QString());
}

// These strings are also the localization keys used by title(), so changing one changes the lookup
// too.
QString toRaw(ConditionDraft::Kind kind)
{
    switch (kind) {
    case ConditionDraft::Kind::nameContains: return QStringLiteral("Name contains");
    case ConditionDraft::Kind::extensionIs: return QStringLiteral("Extension is");
    case ConditionDraft::Kind::categoryIs: return QStringLiteral("Type is");
    case ConditionDraft::Kind::olderThan: return QStringLiteral("Older than (days)");
    case ConditionDraft::Kind::largerThan: return QStringLiteral("Larger than (MB)");
    }
    return {};
}

QString title(ConditionDraft::Kind kind)
{
    return L(toRaw(kind));
}

QList<ConditionDraft> drafts(const OrganizerRule& rule)
{
    QList<ConditionDraft> lines;
    for (const RuleCondition& condition : rule.conditions)
        lines.append(ConditionDraft::from(condition));
    return lines;
}

// Works on its own copy of the rule. The conditions it came with are replaced, not added to.
OrganizerRule draftRule(OrganizerRule rule, const QList<ConditionDraft>& drafts)
{
    rule.name = trimmingSpacesAndTabs(rule.name);
    rule.conditions.clear();
    for (const ConditionDraft& draft : drafts)
        rule.conditions.append(draft.condition());
    return rule;
}

bool canSave(const OrganizerRule& rule, const QList<ConditionDraft>& drafts)
{
    const OrganizerRule draft = draftRule(rule, drafts);
    if (draft.name.isEmpty() || drafts.isEmpty())
        return false;
    for (const ConditionDraft& line : drafts) {
        // Only the kinds that read the text are checked for it; a line about age or size passes
        // with an empty text. Blanks alone count as empty.
        const bool needsText =
            line.kind == ConditionDraft::Kind::nameContains || line.kind == ConditionDraft::Kind::extensionIs;
        if (needsText && trimmingSpacesAndTabs(line.text).isEmpty())
            return false;
    }
    return !draft.destinationProblem().has_value();
}

RuleProblemChecker::RuleProblemChecker(const QStringList& authorizedDirectories)
    : m_authorizer(authorizedDirectories)
{
}

// The checks run in order and the first problem found is the one reported, so a rule with a bad
// destination and no conditions shows the destination's.
std::optional<QString> RuleProblemChecker::problem(const OrganizerRule& rule) const
{
    if (std::optional<QString> destination = rule.destinationProblem())
        return destination;
    if (rule.conditions.isEmpty())
        return L("Add at least one condition.");
    QString sample = trimmingSpacesAndTabs(rule.destination);
    // A destination that starts with neither a slash nor a tilde names no place that could be
    // compared with the authorized folders, so the check ends here.
    if (!sample.startsWith(u'/') && !sample.startsWith(u'~'))
        return std::nullopt;
    // Placeholders get sample values so that a complete path is tested: "~/Docs/{year}/{month}" is
    // checked as "~/Docs/2000/01".
    sample.replace(QStringLiteral("{year}"), QStringLiteral("2000"))
        .replace(QStringLiteral("{month}"), QStringLiteral("01"))
        .replace(QStringLiteral("{type}"), QStringLiteral("Other"));
    if (!m_authorizer.isAuthorized(DirectoryAuthorizer::expandTilde(sample)))
        return L("This folder is outside your authorized folders, so files cannot be moved there.");
    return std::nullopt;
}

} // namespace velmora::app

namespace velmora {

// Written by hand in the order of the enum; a new kind has to be added here too.
template <>
QList<app::ConditionDraft::Kind> allCases<app::ConditionDraft::Kind>()
{
    using Kind = app::ConditionDraft::Kind;
    return {Kind::nameContains, Kind::extensionIs, Kind::categoryIs, Kind::olderThan, Kind::largerThan};
}

} // namespace velmora
