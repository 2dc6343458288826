/*
 * Runs the operations of the sorting-rules list against the stored settings. Each one hands a
 * callback to change(), which passes the rule list to AppServices::updateSettings, and rules()
 * reads the result back from there. Rules are found by id, not by row, and an unknown id changes
 * nothing except in save, which appends. The settingsChanged signal is passed on as changed(), so
 * edits made elsewhere reach the list the same way.
 */
#include "Organizer/RulesListModel.h"

#include "AppModel/AppServices.h"
#include "Store/Localization.h"

namespace velmora::app {

RulesListModel::RulesListModel(AppServices& app, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_authorized(app.settings().authorizedDirectories)
    , m_checker(m_authorized)
{
    // The signal covers every setting, so the folders are compared first. The checker is replaced
    // before changed() goes out, so a listener calling problem() gets answers for the new folders.
    connect(&m_app, &AppServices::settingsChanged, this, [this] {
        if (m_app.settings().authorizedDirectories != m_authorized) {
            m_authorized = m_app.settings().authorizedDirectories;
            m_checker = RuleProblemChecker(m_authorized);
        }
        emit changed();
    });
}

QList<OrganizerRule> RulesListModel::rules() const
{
    return m_app.settings().organizerRules;
}

OrganizerRule RulesListModel::newRule()
{
    OrganizerRule rule;
    rule.id = QUuid::createUuid();
    rule.isEnabled = true;
    rule.conditions = {RuleCondition::nameContains(QString())};
    return rule;
}

void RulesListModel::change(const std::function<void(QList<OrganizerRule>&)>& edit)
{
    m_app.updateSettings([&edit](AppSettings& settings) { edit(settings.organizerRules); });
}

void RulesListModel::update(const QUuid& id, const std::function<void(OrganizerRule&)>& changeRule)
{
    change([&](QList<OrganizerRule>& rules) {
        for (OrganizerRule& rule : rules) {
            if (rule.id == id) {
                changeRule(rule);
                return;
            }
        }
    });
}

void RulesListModel::move(const QUuid& id, int offset)
{
    change([&](QList<OrganizerRule>& rules) {
        for (qsizetype i = 0; i < rules.size(); ++i) {
            if (rules[i].id != id)
                continue;
            // With three rules, index 2 and offset 1 give 3, which is out of range, so the order
            // stays.
            const qsizetype target = i + offset;
            if (target >= 0 && target < rules.size())
                rules.swapItemsAt(i, target);
            return;
        }
    });
}

void RulesListModel::remove(const QUuid& id)
{
    change([&](QList<OrganizerRule>& rules) {
        // Unlike update, this takes out every rule with the id.
        rules.removeIf([&id](const OrganizerRule& rule) { return rule.id == id; });
    });
}

void RulesListModel::addExample(qsizetype index)
{
    const QList<OrganizerRule>& examples = OrganizerRule::examples();
    if (index < 0 || index >= examples.size())
        return;
    OrganizerRule copy = examples[index];
    // Without a new id, adding the same example twice would give two rules that the other
    // operations cannot tell apart.
    copy.id = QUuid::createUuid();
    change([&copy](QList<OrganizerRule>& rules) { rules.append(copy); });
}

void RulesListModel::save(const OrganizerRule& rule)
{
    change([&rule](QList<OrganizerRule>& rules) {
        for (OrganizerRule& stored : rules) {
            if (stored.id == rule.id) {
                stored = rule;
                return;
            }
        }
        rules.append(rule);
    });
}

QString RulesListModel::buttonCaption(const QList<OrganizerRule>& rules)
{
    if (rules.isEmpty())
        return L("Rules…");
    const qsizetype enabled = std::count_if(rules.begin(), rules.end(), [](const OrganizerRule& r) { return r.isEnabled; });
    return L("Rules (%@)…", {enabled});
}

QString RulesListModel::rowTitle(const OrganizerRule& rule, qsizetype index)
{
    // The name is filled in last, so a "%1" typed into it stays as text.
    return QStringLiteral("%1. %2").arg(index + 1).arg(rule.name.isEmpty() ? L("Untitled rule") : rule.name);
}

} // namespace velmora::app
