#pragma once

#include "Cleaning/BrowserReport.h"
#include "Design/NoticeBannerPair.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velmora::app {

class AppServices;
class BrowserModel;
class MessageDialog;

// The Clean Browsers page: the scan button, the banners, and either the
// not-allowed panel, the progress of the first scan, the results (a card per
// browser with a checkbox per kind of data, and the Clean button) or the
// introduction. Every removal is confirmed in a dialog first. Renders the
// model and forwards the user's choices; it touches no file.
class BrowsersView : public QWidget {
    Q_OBJECT
public:
    BrowsersView(BrowserModel& model, AppServices& app, QWidget* parent = nullptr);

    enum class Page { notAllowed, measuring, results, intro };
    Page page() const;

    QPushButton* scanButton() const { return m_scanButton; }
    QPushButton* cleanButton() const { return m_cleanButton; }
    QLabel* chosenLabel() const { return m_chosen; }
    // The checkbox of an item id ("chrome:cache"), null when not shown.
    QCheckBox* checkBox(const QString& itemID) const { return m_checkBoxes.value(itemID); }
    // The texts shown under each card's name: its running warning and its note.
    QStringList cardNotes(const QString& browserID) const { return m_cardNotes.value(browserID); }
    QLabel* noBrowsersLabel() const { return m_noBrowsers; }
    NoticeBanner* messageBanner() const;
    NoticeBanner* errorBanner() const;
    // The confirmation while it is shown.
    MessageDialog* confirmation() const;
    // Asks for confirmation, then cleans.
    void confirmClean();

private:
    void refresh();
    void showBanners();
    void buildResults(const BrowserReport& report);
    QWidget* card(const BrowserInfo& browser);

    BrowserModel& m_model;
    QPushButton* m_scanButton;
    QVBoxLayout* m_bannerColumn;
    NoticeBannerPair m_banners{nullptr};
    QStackedWidget* m_pages;
    QWidget* m_notAllowed;
    QWidget* m_measuring;
    QWidget* m_intro;
    QWidget* m_resultsPage;
    QVBoxLayout* m_resultsColumn = nullptr;
    QWidget* m_results = nullptr;
    std::optional<BrowserReport> m_shownReport;
    QHash<QString, QCheckBox*> m_checkBoxes;
    QHash<QString, QStringList> m_cardNotes;
    QLabel* m_noBrowsers = nullptr;
    QLabel* m_chosen = nullptr;
    QPushButton* m_cleanButton = nullptr;
    QPointer<MessageDialog> m_confirmation;
};

} // namespace velmora::app
