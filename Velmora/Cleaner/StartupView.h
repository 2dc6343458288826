#pragma once

#include "Cleaning/StartupReport.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velmora::app {

class NoticeBanner;
class StartupModel;
class StartupSwitch;

// The Startup Programs page: the scan button, the banners, and either the
// introduction, the progress of the first scan or the report: two tiles,
// the login-items problem card, a section per kind of item with a switch
// per row (a spinner on the row being switched, "On"/"Off" for system
// services) and the footer with the login items link. Renders the model
// and forwards the user's choices; it touches no file.
class StartupView : public QWidget {
    Q_OBJECT
public:
    explicit StartupView(StartupModel& model, QWidget* parent = nullptr);

    enum class Page { intro, loading, report };
    Page page() const;

    QPushButton* scanButton() const { return m_scanButton; }
    NoticeBanner* messageBanner() const;
    NoticeBanner* errorBanner() const;
    // The titles of the sections shown, in order.
    QStringList sectionTitles() const { return m_sectionTitles; }
    // The rows of a section and the dividers between them.
    int rowCount(const QString& sectionTitle) const { return m_rowCounts.value(sectionTitle); }
    int dividerCount(const QString& sectionTitle) const { return m_dividerCounts.value(sectionTitle); }
    // The switch of an item id; null when the row shows none.
    StartupSwitch* switchFor(const QString& itemID) const { return m_switches.value(itemID); }
    // The "On"/"Off" text of a row that cannot be switched; null otherwise.
    QLabel* stateText(const QString& itemID) const { return m_stateTexts.value(itemID); }
    // Whether a row shows the spinner.
    bool showsSpinner(const QString& itemID) const { return m_spinners.contains(itemID); }
    // The problem card's text; null without a problem.
    QLabel* problemText() const { return m_problemText; }
    QPushButton* automationButton() const { return m_automationButton; }
    QPushButton* loginItemsButton() const { return m_loginItemsButton; }
    // What the footer says when the login items could not be opened; null
    // before a report is shown.
    QLabel* loginItemsFailure() const { return m_loginItemsFailure; }
    // The values of the two tiles ("Start by themselves", "Turned off").
    QStringList tileValues() const { return m_tileValues; }

protected:
    // Leaving the page dismisses its banners: they tell of a change the user
    // has seen.
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void showBanners();
    void buildReport(const StartupReport& report);
    void addSection(QVBoxLayout* column, const QString& title, const QList<StartupItem>& items);
    QWidget* row(const StartupItem& item, QWidget* parent);

    StartupModel& m_model;
    QPushButton* m_scanButton;
    QVBoxLayout* m_bannerColumn;
    QPointer<NoticeBanner> m_messageBanner;
    QPointer<NoticeBanner> m_errorBanner;
    QStackedWidget* m_pages;
    QWidget* m_intro;
    QWidget* m_loading;
    QWidget* m_reportPage;
    QVBoxLayout* m_reportColumn;
    QWidget* m_content = nullptr;
    std::optional<StartupReport> m_shownReport;
    std::optional<QString> m_shownChanging;
    QStringList m_sectionTitles;
    QHash<QString, int> m_rowCounts;
    QHash<QString, int> m_dividerCounts;
    QHash<QString, StartupSwitch*> m_switches;
    QHash<QString, QLabel*> m_stateTexts;
    QHash<QString, bool> m_spinners;
    QLabel* m_problemText = nullptr;
    QPushButton* m_automationButton = nullptr;
    QPushButton* m_loginItemsButton = nullptr;
    QLabel* m_loginItemsFailure = nullptr;
    QStringList m_tileValues;
};

} // namespace velmora::app
