#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeView;

namespace velmora::app {

class CleanerModel;

// Asks before the chosen items go to the Trash: how many and how much, the
// first rowCap chosen paths (junk first, each group largest first) and a line
// counting the rest. "Cancel" (or Escape) only closes; the destructive
// button closes and then starts the model's removal. Built fresh for each
// confirmation; reads the model when built.
class CleanerConfirmSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int rowCap = 2000;
    static constexpr int sheetWidth = 640;
    static constexpr int sheetHeight = 520;

    explicit CleanerConfirmSheet(CleanerModel& model, QWidget* parent = nullptr);

    QString title() const;
    QTreeView* list() const { return m_list; }
    // The "…and %@ more" line; hidden with rowCap rows or fewer.
    QLabel* moreLabel() const { return m_more; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* moveButton() const { return m_move; }

private:
    CleanerModel& m_model;
    QLabel* m_title;
    QTreeView* m_list;
    QLabel* m_more;
    QPushButton* m_cancel;
    QPushButton* m_move;
};

} // namespace velmora::app
