#pragma once

#include "Files/FileCategory.h"
#include "Files/OrganizerRule.h"
#include "Files/RuleCondition.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/EnumText.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace velmora::app {

// One editable line of the rule editor: holds a value for every kind at
// once, so switching the kind keeps what was typed for the others; only the
// current kind's value makes the condition. A plain value.
struct ConditionDraft {
    enum class Kind { nameContains, extensionIs, categoryIs, olderThan, largerThan };

    static constexpr double defaultNumber = 30;
    // The largest numbers a condition keeps: beyond them the day and byte
    // arithmetic of the rules would overflow (a larger or non-finite number
    // becomes the limit, which no file reaches anyway).
    static constexpr double maxDays = 100'000'000;
    static constexpr double maxMegabytes = 9'000'000'000'000;

    QUuid id = QUuid::createUuid();
    Kind kind = Kind::nameContains;
    QString text;
    FileCategory category = FileCategory::documents;
    double number = defaultNumber;

    bool operator==(const ConditionDraft&) const = default;

    // A new draft carrying the condition's payload.
    static ConditionDraft from(const RuleCondition& condition);
    // The stored condition this line stands for.
    RuleCondition condition() const;
};

// The picker's text of a kind (its raw value, through L).
QString title(ConditionDraft::Kind kind);
QString toRaw(ConditionDraft::Kind kind);

// The drafts of a rule's conditions, in order.
QList<ConditionDraft> drafts(const OrganizerRule& rule);
// `rule` with the drafts' conditions and its name trimmed; the rest as given.
OrganizerRule draftRule(OrganizerRule rule, const QList<ConditionDraft>& drafts);
// Whether the editor may save: a name, at least one line, a text on every
// text line, and a destination without problem.
bool canSave(const OrganizerRule& rule, const QList<ConditionDraft>& drafts);

// The problem of a stored rule shown on its row in the rules list. Built
// once per change of the authorised folders, not per row.
class RuleProblemChecker {
public:
    explicit RuleProblemChecker(const QStringList& authorizedDirectories);
    std::optional<QString> problem(const OrganizerRule& rule) const;

private:
    DirectoryAuthorizer m_authorizer;
};

} // namespace velmora::app

namespace velmora {
template <>
QList<app::ConditionDraft::Kind> allCases<app::ConditionDraft::Kind>();
} // namespace velmora
