#pragma once

#include "Design/CleanupPage.h"
#include "Mail/MailListModel.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QTreeView;
class QVBoxLayout;

namespace velmora::app {

class AppServices;
class EmptyStateView;
class MailModel;
class MailTrashView;
class MessageDialog;
class StatTile;

// The mail page once an account is saved: the header (account, folder menu,
// the phase's status or the Trash toggle and scan button, "Sign Out…"), the
// two banners, and "Ready to Scan", the scan result (tiles, four tabs, the
// list, the selection footer) or the Trash view. Keeps only its tab, whether
// the Trash is shown and the open confirmation; everything else is read
// from the models at each change. Asks for the folder list each time it is
// shown. The models are not owned; main thread.
class MailCleanupView : public QWidget {
    Q_OBJECT
public:
    enum class Tab { categories, senders, large, old };
    enum class Content { ready, results, trash };

    MailCleanupView(MailModel& model, AppServices& app, QWidget* parent = nullptr);

    Content content() const;
    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    bool showsTrash() const { return m_showTrash; }
    // The Trash toggle: shows or hides the Trash view, reading the Trash
    // the first time.
    void setShowTrash(bool show);
    // The header's scan button: back to the results, then a scan.
    void scanFromHeader();

    QLabel* emailLabel() const { return m_email; }
    QLabel* hostLabel() const { return m_host; }
    QToolButton* folderButton() const { return m_folderButton; }
    QMenu* folderMenu() const { return m_folderMenu; }
    QProgressBar* scanProgress() const { return m_scanProgress; }
    QLabel* statusLabel() const { return m_status; }
    QPushButton* cancelButton() const { return m_cancel; }
    QProgressBar* spinner() const { return m_spinner; }
    QPushButton* trashToggle() const { return m_trashToggle; }
    QPushButton* scanButton() const { return m_scan; }
    QPushButton* signOutButton() const { return m_signOut; }
    NoticeBanner* successBanner() const { return m_banners->success(); }
    NoticeBanner* errorBanner() const { return m_banners->error(); }
    EmptyStateView* readyState() const { return m_ready; }
    QPushButton* readyScanButton() const { return m_readyScan; }
    QList<StatTile*> tiles() const { return m_tiles; }
    QTabBar* tabBar() const { return m_tabs; }
    QTreeView* list() const { return m_list; }
    MailListModel* listModel() const { return m_listModel; }
    QPushButton* selectNoneButton() const { return m_selectNone; }
    QLabel* selectionLabel() const { return m_selection; }
    QPushButton* moveButton() const { return m_move; }
    MailTrashView* trashView() const { return m_trash; }
    // The confirmation now open (move, sign-out or permanent deletion).
    MessageDialog* confirmation() const;
    void confirmMove();
    void confirmSignOut();
    void confirmPermanent();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeResults();
    void refreshHeader();
    void refreshFolderMenu();
    void refreshBanners();
    void refreshContent();
    void refreshSelection();
    void reloadList();
    void openConfirmation(const QString& title, const QString& message, const QString& action,
                          std::function<void()> run);

    MailModel& m_model;
    AppServices& m_app;
    Tab m_tab = Tab::categories;
    bool m_showTrash = false;

    QLabel* m_email;
    QLabel* m_host;
    QToolButton* m_folderButton;
    QMenu* m_folderMenu;
    QProgressBar* m_scanProgress;
    QLabel* m_status;
    QPushButton* m_cancel;
    QProgressBar* m_spinner;
    QPushButton* m_trashToggle;
    QPushButton* m_scan;
    QPushButton* m_signOut;
    CleanupPage::BannerColumn* m_banners;
    QStackedWidget* m_stack;
    EmptyStateView* m_ready;
    QPushButton* m_readyScan;
    QWidget* m_results;
    QList<StatTile*> m_tiles;
    QTabBar* m_tabs;
    QTreeView* m_list;
    MailListModel* m_listModel;
    QPushButton* m_selectNone;
    QLabel* m_selection;
    QPushButton* m_move;
    MailTrashView* m_trash;
    QPointer<MessageDialog> m_dialog;
};

} // namespace velmora::app
