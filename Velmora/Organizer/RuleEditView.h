#pragma once

#include "Files/OrganizerRule.h"
#include "Organizer/ConditionDraft.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velmora::app {

// The editor of one sorting rule: its name, one line per condition draft
// and its destination. Works on a private copy; only the save button hands
// the finished rule to `save`, then closes. Main thread only.
class RuleEditView : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 560;
    static constexpr int sheetHeight = 520;

    RuleEditView(const OrganizerRule& rule, bool isNew, std::function<void(const OrganizerRule&)> save,
                 QWidget* parent = nullptr);

    const QList<ConditionDraft>& drafts() const { return m_drafts; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* destinationField() const { return m_destination; }
    QLabel* problemLabel() const { return m_problem; }
    QPushButton* saveButton() const { return m_save; }
    // The text field of line `index` (absent for kinds without text).
    QLineEdit* textField(qsizetype index) const;
    void addCondition();
    void removeCondition(const QUuid& id);
    void setKind(qsizetype index, ConditionDraft::Kind kind);

private:
    void rebuildLines();
    void refresh();
    void accept() override;

    OrganizerRule m_rule;
    QList<ConditionDraft> m_drafts;
    std::function<void(const OrganizerRule&)> m_onSave;
    QLineEdit* m_name = nullptr;
    QVBoxLayout* m_lines = nullptr;
    QWidget* m_linesHost = nullptr;
    QList<QLineEdit*> m_textFields;
    QLineEdit* m_destination = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace velmora::app
