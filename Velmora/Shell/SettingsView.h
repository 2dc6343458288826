#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace velmora::app {

class SettingsWindowModel;

// The settings window's content: the "General", "Folders" and "Diagnostics"
// tabs over SettingsWindowModel. `pinWidget` asks the owner for the desktop
// widget window; `addAllFolders` (optional) is the add-all-folders button
// placed between "Add Folder…" and "Remove"; `watchSection` (optional) goes
// below the authorised folders.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int windowWidth = 620;
    static constexpr int windowHeight = 520;

    SettingsView(SettingsWindowModel* model, QWidget* addAllFolders = nullptr, QWidget* parent = nullptr,
                 QWidget* watchSection = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    QComboBox* languagePicker() const { return m_language; }
    QListWidget* folderList() const { return m_folders; }
    QPushButton* removeButton() const { return m_remove; }
    QComboBox* logLevelPicker() const { return m_logLevel; }
    QLabel* restartNote() const { return m_restartNote; }
    QCheckBox* menuBarSwitch() const { return m_menuBar; }
    QLabel* widgetNote() const { return m_widgetNote; }

signals:
    void pinWidget();

private:
    QWidget* makeGeneral();
    QWidget* makeFolders(QWidget* addAllFolders, QWidget* watchSection);
    QWidget* makeDiagnostics();
    void addFolder();
    void askToRestart();
    void render();

    SettingsWindowModel* m_model;
    QTabWidget* m_tabs = nullptr;
    QCheckBox* m_menuBar = nullptr;
    QLabel* m_restartNote = nullptr;
    QLabel* m_widgetNote = nullptr;
    QComboBox* m_language = nullptr;
    QLabel* m_restartError = nullptr;
    QListWidget* m_folders = nullptr;
    QPushButton* m_remove = nullptr;
    QComboBox* m_logLevel = nullptr;
};

} // namespace velmora::app
