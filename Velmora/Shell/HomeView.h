#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velmora::app {

class ToolModels;
class HomeInsightBanner;
class HomeModel;
class SymbolView;

// The home screen: the hero with the greeting and Check Everything, the
// banner of the insight that needs attention, the task cards and the status
// cards. Renders HomeModel and forwards clicks to it;
// `checkEverything` and `changeFolders` are asked of the owner.
// `addAllFolders` (optional) is offered in the folders card while no folder
// is allowed; `belowHero` (optional) stands directly under the hero.
class HomeView : public QWidget {
    Q_OBJECT
public:
    HomeView(HomeModel* model, QWidget* addAllFolders = nullptr, QWidget* belowHero = nullptr,
             QWidget* parent = nullptr);

    // The home screen of the main window over the application model: the
    // free space of the home volume, the health monitor's insights, the
    // settings' folders, the cards selecting their tools, Check Everything
    // with its panel.
    static HomeView* create(ToolModels& tools, QWidget* parent);

    QLabel* greetingLabel() const { return m_greeting; }
    QLabel* freeSpaceLabel() const { return m_freeSpace; }
    QProgressBar* freeSpaceBar() const { return m_freeSpaceBar; }
    QPushButton* freeUpSpaceButton() const { return m_freeUpSpace; }
    HomeInsightBanner* insightBanner() const { return m_banner; }
    SymbolView* healthSymbol() const { return m_healthSymbol; }
    QLabel* healthLabel() const { return m_health; }
    QPushButton* openInsightsButton() const { return m_openInsights; }
    QLabel* foldersLabel() const { return m_folders; }
    QPushButton* changeFoldersButton() const { return m_changeFolders; }
    QWidget* addAllFoldersButton() const { return m_addAllFolders; }
    QPushButton* checkEverythingButton() const { return m_checkEverything; }

signals:
    void checkEverything();
    void changeFolders();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHero();
    QWidget* makeTasks();
    QWidget* makeStatus(QWidget* addAllFolders);
    void render();

    HomeModel* m_model;
    QLabel* m_greeting = nullptr;
    QPushButton* m_checkEverything = nullptr;
    SymbolView* m_diskSymbol = nullptr;
    QLabel* m_freeSpace = nullptr;
    QProgressBar* m_freeSpaceBar = nullptr;
    QPushButton* m_freeUpSpace = nullptr;
    HomeInsightBanner* m_banner = nullptr;
    SymbolView* m_healthSymbol = nullptr;
    QLabel* m_health = nullptr;
    QPushButton* m_openInsights = nullptr;
    SymbolView* m_foldersSymbol = nullptr;
    QLabel* m_folders = nullptr;
    QLabel* m_foldersHint = nullptr;
    QPushButton* m_changeFolders = nullptr;
    QWidget* m_addAllFolders = nullptr;
};

} // namespace velmora::app
