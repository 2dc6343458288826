#pragma once

#include "Organizer/OrganizerListModel.h"

#include <QWidget>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {
struct ScannedFile;
}

namespace velmora::app {

class ContentUnavailableView;
class OrganizerModel;
class OrganizerRowDelegate;

// One list tab of the Organizer page (Organize, Clean up or Junk): the
// grouped list of the current report's moves, candidates or junk items, the
// bottom bar with the selection buttons, the selection summary and the
// action button, and the tab's placeholder when there is nothing to list;
// the Junk tab adds its notes (Trash already full, unreadable places) above.
// The tab keeps no state: it reads the model at every change and asks the
// page, through its signals, to preview, to confirm and to reveal.
class OrganizerListTab : public QWidget {
    Q_OBJECT
public:
    using Kind = OrganizerListModel::Kind;

    OrganizerListTab(Kind kind, OrganizerModel& model, QWidget* parent = nullptr);

    Kind kind() const { return m_list->kind(); }
    OrganizerListModel* listModel() const { return m_list; }
    QListView* view() const { return m_view; }
    OrganizerRowDelegate* delegate() const { return m_delegate; }
    // "Select All" (moves) or "Select All “Safe”".
    QPushButton* selectAllButton() const { return m_selectAll; }
    QPushButton* selectNoneButton() const { return m_selectNone; }
    // "Apply N Moves…" or "Move to Trash…".
    QPushButton* actionButton() const { return m_action; }
    // The selection summary; null on the Organize tab, which has none.
    QLabel* summaryLabel() const { return m_summary; }
    ContentUnavailableView* placeholder() const { return m_placeholder; }
    // Whether the list (not the placeholder or nothing) is shown.
    bool showsList() const;
    // The junk notes as shown (Trash line, then one per unreadable place).
    QStringList notes() const;

    void selectAll();
    void selectNone();
    // What the action button does (when it is enabled).
    void act();

signals:
    void previewRequested(const QString& path);
    void fileTrashRequested(const ScannedFile& file);
    void junkTrashRequested(const QList<JunkItem>& items);
    void applyRequested();
    void trashRequested();

private:
    void rebuild();
    void refresh();
    void rowTrash(int row);

    OrganizerModel& m_model;
    OrganizerListModel* m_list;
    QVBoxLayout* m_notes;
    QList<QLabel*> m_noteLabels;
    QStackedWidget* m_stack;
    QWidget* m_nothing;
    ContentUnavailableView* m_placeholder;
    QWidget* m_content;
    QListView* m_view;
    OrganizerRowDelegate* m_delegate;
    QPushButton* m_selectAll;
    QPushButton* m_selectNone;
    QLabel* m_summary = nullptr;
    QPushButton* m_action;
};

} // namespace velmora::app
