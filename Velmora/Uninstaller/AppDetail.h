#pragma once

#include "Cleaning/InstalledApp.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velmora::app {

class LeftoverListModel;
class PrimaryButton;
class UninstallerModel;

// The pane of the selected application: who it is (icon, name, version,
// last use, a button that shows it in the file manager), why it cannot be
// uninstalled or that it is open (with its Quit button), what removing it
// would move (the application itself and its leftovers by kind, each with a
// check box) and the button that asks for the removal (`uninstall`). Holds
// no state of its own; redrawn from the model. Main thread only.
class AppDetail : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconSize = 64;
    static constexpr int smallIconSize = 18;

    AppDetail(UninstallerModel& model, std::function<void()> uninstall, QWidget* parent = nullptr);

    // Shows `app` in the model's current state.
    void show(const InstalledApp& app);
    const InstalledApp& app() const { return m_app; }

    // The second header line: "Version %@" and "From the App Store" as they apply.
    static QString versionLine(const InstalledApp& app);

    // For tests: the parts the user sees and presses.
    QLabel* notice() const { return m_noticeText; }
    QPushButton* quitButton() const { return m_quit; }
    QPushButton* uninstallButton() const;
    QCheckBox* includeAppBox() const { return m_includeApp; }
    QListView* leftoverList() const { return m_leftoverList; }
    bool showsContents() const;

private:
    void refresh();

    UninstallerModel& m_model;
    std::function<void()> m_uninstall;
    InstalledApp m_app;

    QLabel* m_icon;
    QLabel* m_name;
    QLabel* m_version;
    QLabel* m_lastUsed;
    QWidget* m_noticeRow;
    QLabel* m_noticeSymbol;
    QLabel* m_noticeText;
    QPushButton* m_quit;
    QWidget* m_contents;
    QCheckBox* m_includeApp;
    QLabel* m_appIcon;
    QLabel* m_appSize;
    QWidget* m_searching;
    QLabel* m_noLeftovers;
    LeftoverListModel* m_leftovers;
    QListView* m_leftoverList;
    QWidget* m_bottomBar;
    QLabel* m_total;
    PrimaryButton* m_uninstallButton;
};

} // namespace velmora::app
