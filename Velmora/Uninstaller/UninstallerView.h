#pragma once

#include "Design/NoticeBannerPair.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QVBoxLayout;

namespace velmora::app {

class AppDetail;
class AppListModel;
class EmptyStateView;
class MessageDialog;
class OrphanTreeModel;
class UninstallerModel;

// The Uninstall Apps page: the header with the removal spinner and the two
// tabs, the banners, and either the application list (search, sort,
// refresh, a row per application) beside the selected application's pane,
// or the leftovers of removed applications (grouped, with their footer). An
// application file dropped on the page is selected; every move to the Trash
// is confirmed first. Renders the model and forwards the user's choices; it
// touches no file.
class UninstallerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int listWidth = 330;

    UninstallerView(UninstallerModel& model, QWidget* parent = nullptr);

    // For tests and screenshots: the parts the user sees and presses.
    QListView* appList() const { return m_appList; }
    QLabel* summary() const { return m_summary; }
    QProgressBar* measuringSpinner() const { return m_measuring; }
    AppDetail* detail() const { return m_detail; }
    bool showsDetail() const;
    QTreeView* orphanList() const { return m_orphanList; }
    EmptyStateView* orphanEmptyState() const;
    QPushButton* findButton() const { return m_findButton; }
    QPushButton* moveOrphansButton() const { return m_moveOrphans; }
    QLabel* orphanFooter() const { return m_orphanFooter; }
    QWidget* dropOverlay() const { return m_dropOverlay; }
    NoticeBanner* messageBanner() const;
    NoticeBanner* errorBanner() const;
    MessageDialog* confirmation() const;

    // What a drop on the page does: the first application file among the
    // dropped files is revealed; false (refused) when there is none.
    bool handleDrop(const QMimeData& data);

    // The two confirmations.
    void confirmUninstall();
    void confirmOrphans();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* buildAppsTab();
    QWidget* buildLeftoversTab();
    void refresh();
    void showBanners();
    void setDropTargeted(bool targeted);

    UninstallerModel& m_model;
    QWidget* m_removingRow;
    QToolButton* m_tabButtons[2];
    QVBoxLayout* m_bannerColumn;
    NoticeBannerPair m_banners{nullptr};
    QStackedWidget* m_tabs;

    QLineEdit* m_search;
    QComboBox* m_sort;
    QLabel* m_summary;
    QProgressBar* m_measuring;
    AppListModel* m_apps;
    QListView* m_appList;
    QStackedWidget* m_detailPages;
    EmptyStateView* m_chooseApp;
    AppDetail* m_detail;

    QStackedWidget* m_leftoverPages;
    EmptyStateView* m_notSearched;
    EmptyStateView* m_noneFound;
    QPushButton* m_findButton;
    QWidget* m_orphanPage;
    OrphanTreeModel* m_orphans;
    QTreeView* m_orphanList;
    QLabel* m_orphanFooter;
    QPushButton* m_lookAgain;
    QPushButton* m_moveOrphans;

    QWidget* m_dropOverlay;
    QPointer<MessageDialog> m_confirmation;
};

} // namespace velmora::app
