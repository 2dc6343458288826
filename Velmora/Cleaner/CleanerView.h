#pragma once

#include "Cleaner/CleanerConfirmSheet.h"
#include "Design/CleanupPage.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeView;
class QVBoxLayout;

namespace velmora::app {

class AppServices;
class CleanerModel;
class CleanerTreeModel;
class EmptyStateView;
class FullDiskAccessNote;
class StatTile;

// The Free Up Space page: the header with the controls of the model's phase,
// the two banners, and the empty state (no folder authorised), the
// introduction (no scan yet) or the results: tiles, notes, the grouped list
// (or "All clean!") and the footer that opens the confirmation sheet. Every
// value shown is read from the models at each change; the page keeps only
// the sheet while it is open. The models are not owned.
class CleanerView : public QWidget {
    Q_OBJECT
public:
    enum class Content { emptyState, intro, results };

    CleanerView(CleanerModel& model, AppServices& app, QWidget* parent = nullptr);

    Content content() const;
    // The header's controls now shown (spinner, progress texts, buttons).
    QWidget* headerControls() const { return m_controls; }
    QStringList headerTexts() const;
    QPushButton* headerButton() const { return m_headerButton; }
    QPushButton* scanNowButton() const { return m_scanNow; }
    NoticeBanner* successBanner() const { return m_banners->success(); }
    NoticeBanner* errorBanner() const { return m_banners->error(); }
    QList<StatTile*> tiles() const { return m_tiles; }
    // The notes under the tiles as shown (remarks, Trash line, banner text).
    QStringList notes() const;
    FullDiskAccessNote* fullDiskAccessNote() const { return m_fullDiskAccess; }
    EmptyStateView* allClean() const { return m_allClean; }
    QTreeView* list() const { return m_list; }
    CleanerTreeModel* listModel() const { return m_tree; }
    QPushButton* selectRecommendedButton() const { return m_selectRecommended; }
    QPushButton* selectNoneButton() const { return m_selectNone; }
    QLabel* selectionLabel() const { return m_selection; }
    QPushButton* reviewButton() const { return m_review; }
    // The confirmation sheet while it is open; null otherwise.
    CleanerConfirmSheet* sheet() const { return m_sheet; }
    void openSheet();

protected:
    // Lays the list out again when its width changes: group explanations
    // wrap to the width, so their rows' heights follow it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeIntro();
    QWidget* makeResults();
    void refresh();
    void refreshHeader();
    void refreshBanners();
    void refreshResults();

    CleanerModel& m_model;
    AppServices& m_app;
    QWidget* m_controls;
    QHBoxLayout* m_controlsRow;
    QPushButton* m_headerButton = nullptr;
    CleanupPage::BannerColumn* m_banners;
    QStackedWidget* m_stack;
    EmptyStateView* m_emptyState;
    QWidget* m_intro;
    QLabel* m_introText;
    QPushButton* m_scanNow;
    QWidget* m_results;
    QList<StatTile*> m_tiles;
    QVBoxLayout* m_notesColumn;
    QList<QWidget*> m_noteWidgets;
    FullDiskAccessNote* m_fullDiskAccess = nullptr;
    QStackedWidget* m_listStack;
    EmptyStateView* m_allClean;
    QTreeView* m_list;
    CleanerTreeModel* m_tree;
    QWidget* m_footer;
    QPushButton* m_selectRecommended;
    QPushButton* m_selectNone;
    QLabel* m_selection;
    QPushButton* m_review;
    QPointer<CleanerConfirmSheet> m_sheet;
};

} // namespace velmora::app
