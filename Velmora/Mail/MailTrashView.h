#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeView;

namespace velmora::app {

class EmptyStateView;
class MailListModel;
class MailModel;
class StatTile;

// The mailbox Trash on the clean-up page: "Open Trash" until the Trash was
// read; then the tiles, the warning, the list of the newest 5,000 messages
// (or "The Trash is empty") and the footer. Keeps no state of its own; the
// permanent deletion is confirmed by the page (deleteRequested). Main thread.
class MailTrashView : public QWidget {
    Q_OBJECT
public:
    explicit MailTrashView(MailModel& model, QWidget* parent = nullptr);

    bool showsPlaceholder() const;
    QPushButton* openButton() const { return m_open; }
    QList<StatTile*> tiles() const { return m_tiles; }
    QLabel* warningLabel() const { return m_warning; }
    EmptyStateView* emptyState() const { return m_empty; }
    bool showsEmptyState() const;
    QTreeView* list() const { return m_list; }
    MailListModel* listModel() const { return m_listModel; }
    QPushButton* selectAllButton() const { return m_selectAll; }
    QPushButton* selectNoneButton() const { return m_selectNone; }
    QPushButton* reloadButton() const { return m_reload; }
    QLabel* selectionLabel() const { return m_selection; }
    QPushButton* deleteButton() const { return m_delete; }

    // "Select All": every unstarred Trash message, listed or not.
    void selectAll();

signals:
    void deleteRequested();

private:
    void reload();
    void refresh();

    MailModel& m_model;
    QStackedWidget* m_stack;
    QWidget* m_placeholder;
    QPushButton* m_open;
    QWidget* m_page;
    QList<StatTile*> m_tiles;
    QLabel* m_warning;
    QStackedWidget* m_listStack;
    EmptyStateView* m_empty;
    QTreeView* m_list;
    MailListModel* m_listModel;
    QPushButton* m_selectAll;
    QPushButton* m_selectNone;
    QPushButton* m_reload;
    QLabel* m_selection;
    QPushButton* m_delete;
    QList<QString> m_shownIDs;
};

} // namespace velmora::app
