#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeView;

namespace velmora::app {

class AppModel;
class DiagnosticsModel;
class SymbolView;

// The diagnostics screen: the database row with its integrity check, a few
// facts about the installation, the recent errors and the session log with
// its level filter. The model is not owned.
class DiagnosticsView : public QWidget {
    Q_OBJECT
public:
    explicit DiagnosticsView(DiagnosticsModel& model, QWidget* parent = nullptr);

    // The screen with a model of its own over the application's log and
    // database; the folder count follows the settings.
    static DiagnosticsView* create(AppModel& app, QWidget* parent = nullptr);

    QLabel* databaseDetail() const { return m_databaseDetail; }
    SymbolView* databaseSymbol() const { return m_databaseSymbol; }
    QPushButton* integrityButton() const { return m_integrityButton; }
    QLabel* authorizedFolders() const { return m_authorizedFolders; }
    QTreeView* recentErrorsView() const { return m_errorsView; }
    QLabel* noErrorsLabel() const { return m_noErrors; }
    QTreeView* logView() const { return m_logView; }
    QLabel* noEntriesLabel() const { return m_noEntries; }
    QComboBox* filterPicker() const { return m_filter; }
    QPushButton* clearButton() const { return m_clear; }
    // Whether the list (not its empty text) is shown.
    bool showsRecentErrors() const;
    bool showsLog() const;

    // The folder count of the "Authorized folders" row.
    void setAuthorizedFolderCount(qsizetype count);

private:
    QWidget* buildStatus();
    QWidget* buildRecentErrors();
    QWidget* buildLog();
    void showDatabase();
    void showEntries();

    DiagnosticsModel& m_model;
    SymbolView* m_databaseSymbol = nullptr;
    QLabel* m_databaseDetail = nullptr;
    QPushButton* m_integrityButton = nullptr;
    QLabel* m_authorizedFolders = nullptr;
    QTreeView* m_errorsView = nullptr;
    QLabel* m_noErrors = nullptr;
    QTreeView* m_logView = nullptr;
    QLabel* m_noEntries = nullptr;
    QComboBox* m_filter = nullptr;
    QPushButton* m_clear = nullptr;
};

} // namespace velmora::app
