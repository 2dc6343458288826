#pragma once

#include "Design/Feature.h"
#include "Design/SidebarItem.h"

#include <QWidget>

#include <optional>

class QSettings;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmora::app {

class AppModel;

// The left column of the main window: the tools in the sections "Tools",
// "Health" and "Advanced" (folded unless "sidebar.showAdvanced" says
// otherwise), kept in step with AppModel::selection both ways, and the
// Settings button at the bottom.
class SidebarView : public QWidget {
    Q_OBJECT
public:
    static constexpr auto showAdvancedKey = "sidebar.showAdvanced";
    static constexpr int iconSize = 22;

    // `defaults` (the user defaults) must outlive the view.
    SidebarView(AppModel& model, QSettings& defaults, QWidget* parent = nullptr);

    bool showAdvanced() const;
    // Folds or unfolds "Advanced" and stores the state.
    void setShowAdvanced(bool show);

    // The highlighted row's item; none when no row is highlighted.
    std::optional<SidebarItem> highlighted() const;
    // The row of `item`; null for home, which has no row.
    QTreeWidgetItem* row(SidebarItem item) const;
    // The section header with this (untranslated) title key.
    QTreeWidgetItem* section(const QString& key) const;
    QTreeWidget* list() const { return m_list; }
    QToolButton* settingsButton() const { return m_settingsButton; }
    // The tool titles cut short at the list's present width.
    QStringList elidedTitles() const;
    // The width at which every tool title shows whole.
    int widthForTitles() const;

signals:
    void settingsRequested();

private:
    void addSection(const char* key, const QList<SidebarItem>& rows, bool foldable);
    void followSelection();
    void rowActivated();

    AppModel& m_model;
    QSettings& m_defaults;
    QTreeWidget* m_list;
    QToolButton* m_settingsButton;
    QTreeWidgetItem* m_advanced = nullptr;
};

} // namespace velmora::app
