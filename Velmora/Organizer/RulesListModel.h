#pragma once

#include "Files/OrganizerRule.h"
#include "Organizer/ConditionDraft.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

namespace velmora::app {

class AppServices;

// The sorting-rules sheet's operations over AppSettings.organizerRules: every
// change goes through AppServices::updateSettings at once. Keeps no copy of the
// rules; the problem checker is rebuilt only when the authorised folders
// change. Main thread only.
class RulesListModel : public QObject {
    Q_OBJECT
public:
    explicit RulesListModel(AppServices& app, QObject* parent = nullptr);

    QList<OrganizerRule> rules() const;
    std::optional<QString> problem(const OrganizerRule& rule) const { return m_checker.problem(rule); }

    // A new rule for the editor: enabled, one empty "Name contains" condition.
    static OrganizerRule newRule();
    // Changes the first rule with `id`; nothing without one.
    void update(const QUuid& id, const std::function<void(OrganizerRule&)>& change);
    // Swaps the rule with its neighbour `offset` places away, when there is one.
    void move(const QUuid& id, int offset);
    void remove(const QUuid& id);
    // Appends a copy of example `index` with a new id.
    void addExample(qsizetype index);
    // Replaces the rule with the same id in place, or appends it.
    void save(const OrganizerRule& rule);

    // The organizer's button: "Rules…" without rules, else "Rules (%@)…"
    // with the number of enabled ones.
    static QString buttonCaption(const QList<OrganizerRule>& rules);
    // "1. Invoices"; "Untitled rule" stands in for an empty name.
    static QString rowTitle(const OrganizerRule& rule, qsizetype index);

signals:
    void changed();

private:
    void change(const std::function<void(QList<OrganizerRule>&)>& edit);

    AppServices& m_app;
    QStringList m_authorized;
    RuleProblemChecker m_checker;
};

} // namespace velmora::app
