#pragma once

#include "Files/OrganizerRule.h"

#include <QDialog>
#include <QUuid>

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velmora::app {

class AppServices;
class RulesListModel;
class RuleEditView;

// One rule of the sorting-rules list: its switch, "N. name", the summary,
// the problem (when any) and the move, edit and delete buttons. Dimmed while
// the rule is switched off.
class RuleRow : public QWidget {
    Q_OBJECT
public:
    static constexpr double disabledOpacity = 0.55;

    RuleRow(const OrganizerRule& rule, qsizetype index, qsizetype count, const std::optional<QString>& problem,
            QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* problemLabel() const { return m_problem; }
    QPushButton* upButton() const { return m_up; }
    QPushButton* downButton() const { return m_down; }

signals:
    void toggled(bool on);
    void editRequested();
    void moveRequested(int offset);
    void deleteRequested();

private:
    QLabel* m_title;
    QLabel* m_problem;
    QPushButton* m_up;
    QPushButton* m_down;
};

// The sorting-rules sheet: the user's rules in the order the planner tries
// them, with adding (a new rule or an example), editing, switching, moving
// and deleting; every change is saved at once through the application model.
class RulesEditorView : public QDialog {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 620;
    static constexpr int minimumHeight = 440;

    explicit RulesEditorView(AppServices& app, QWidget* parent = nullptr);

    RulesListModel* model() const { return m_model; }
    QList<RuleRow*> rows() const { return m_rows; }
    bool showsEmptyState() const;
    // The editor currently open over the list, if any.
    RuleEditView* editor() const { return m_editor; }

    void startNew();
    void edit(const OrganizerRule& rule);

private:
    QPushButton* makeExampleMenu(QWidget* parent);
    void openEditor(const OrganizerRule& rule, bool isNew);
    void render();

    RulesListModel* m_model;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_listHost = nullptr;
    QVBoxLayout* m_list = nullptr;
    QList<RuleRow*> m_rows;
    RuleEditView* m_editor = nullptr;
};

} // namespace velmora::app
