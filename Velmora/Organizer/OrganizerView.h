#pragma once

#include "Design/NoticeBannerPair.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace velmora {
struct JunkItem;
struct ScannedFile;
} // namespace velmora

namespace velmora::app {

class AnalysisProgressView;
class AppServices;
class DiskMapView;
class EmptyStateView;
class FilePreviewWindow;
class FolderChip;
class MessageDialog;
class NewFilesBanner;
class OrganizerListTab;
class OrganizerModel;
class RulesEditorView;
class SummaryTab;

// The Organizer page: the header with the controls of the model's phase, the
// folder chips and options (or the way to authorise folders), the progress
// card while an analysis runs, the new-files banner, the result and error
// banners, and either the empty state or the tab bar with the five tabs over
// the model's report. It presents the four confirmations, the file preview
// and the rules sheet. The page keeps only what is on screen (the tab, the
// open dialog, the preview); everything else is read from the models at each
// change. The models are not owned.
class OrganizerView : public QWidget {
    Q_OBJECT
public:
    enum class Tab { summary, map, organize, cleanup, junk };

    OrganizerView(OrganizerModel& model, AppServices& app, QWidget* parent = nullptr);

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);

    // The header's controls now shown: the texts of its buttons (and of the
    // busy text while applying), left to right.
    QStringList headerTexts() const;
    QPushButton* headerButton(const QString& text) const;

    QList<FolderChip*> chips() const { return m_chips; }
    // What a click on the chip of `root` does.
    void chooseFolder(const QString& root);
    // Whether the no-folders row is shown instead of the chips.
    bool showsNoFolders() const;
    QCheckBox* duplicatesBox() const { return m_duplicates; }
    QPushButton* rulesButton() const { return m_rules; }
    AnalysisProgressView* progressView() const { return m_progress; }
    NewFilesBanner* newFilesBanner() const { return m_newFiles; }
    NoticeBanner* successBanner() const { return m_banners.success(); }
    NoticeBanner* errorBanner() const { return m_banners.error(); }

    // Whether the tabs (not the empty state) are shown.
    bool showsTabs() const;
    EmptyStateView* emptyState() const { return m_emptyState; }
    QPushButton* analyzeButton() const { return m_analyze; }
    QTabBar* tabBar() const { return m_tabBar; }
    // The captions of the segments shown, in order.
    QStringList tabCaptions() const;
    SummaryTab* summaryTab() const { return m_summary; }
    DiskMapView* diskMap() const { return m_diskMap; }
    OrganizerListTab* organizeTab() const { return m_organize; }
    OrganizerListTab* cleanupTab() const { return m_cleanup; }
    OrganizerListTab* junkTab() const { return m_junk; }

    // The four confirmations; each replaces nothing while another is open.
    void confirmMoves();
    void confirmTrash();
    void confirmFile(const ScannedFile& file);
    void confirmJunk(const QList<JunkItem>& items);
    // The confirmation now open, or null.
    MessageDialog* confirmation() const;

    void openRules();
    RulesEditorView* rulesSheet() const;

    // The files the preview steps through from the current tab.
    QStringList previewItems() const;
    void openPreview(const QString& path);
    FilePreviewWindow* preview() const;

private:
    // What the header's controls depend on.
    struct HeaderState {
        int phase = -1;
        QString phaseText;
        bool paused = false;
        bool planning = false;
        bool hasBatch = false;
        bool hasReport = false;

        bool operator==(const HeaderState&) const = default;
    };

    QWidget* makeOptions();
    QWidget* makeTabs();
    void refresh();
    void refreshHeader();
    void refreshOptions();
    void refreshBanners();
    void refreshTabs();
    void showReport();
    void openConfirmation(const QString& title, const QString& message, const QString& confirm, bool destructive,
                          std::function<void()> action);

    OrganizerModel& m_model;
    AppServices& m_app;
    Tab m_tab = Tab::summary;

    QWidget* m_controls;
    QHBoxLayout* m_controlsRow;
    QList<QWidget*> m_controlWidgets;
    std::optional<HeaderState> m_headerState;

    QStackedWidget* m_optionsStack;
    QWidget* m_noFolders;
    QWidget* m_folderOptions;
    QHBoxLayout* m_chipRow;
    QList<FolderChip*> m_chips;
    QCheckBox* m_duplicates;
    QPushButton* m_rules;
    AnalysisProgressView* m_progress;

    NewFilesBanner* m_newFiles;
    QVBoxLayout* m_bannerColumn;
    NoticeBannerPair m_banners{nullptr};

    QStackedWidget* m_content;
    EmptyStateView* m_emptyState;
    QPushButton* m_analyze;
    QWidget* m_tabs;
    QTabBar* m_tabBar;
    QStackedWidget* m_tabStack;
    SummaryTab* m_summary;
    QStackedWidget* m_mapHost;
    DiskMapView* m_diskMap = nullptr;
    OrganizerListTab* m_organize;
    OrganizerListTab* m_cleanup;
    OrganizerListTab* m_junk;

    QPointer<MessageDialog> m_dialog;
    QPointer<RulesEditorView> m_rulesSheet;
    QPointer<FilePreviewWindow> m_preview;
};

} // namespace velmora::app
