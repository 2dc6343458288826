/*
 * Assembles the settings window: it creates the window model from the application model's
 * services, puts the view over it and links the two to the outside. Settings changes enter through
 * the application model's signal, and the view's pin request is passed on as the window's own
 * signal.
 */
#include "Shell/SettingsWindow.h"

#include "AppModel/AppModel.h"
#include "AppModel/WatchService.h"
#include "Design/AddAllFoldersButton.h"
#include "Organizer/WatchSettingsSection.h"
#include "Shell/SettingsView.h"
#include "Shell/SettingsWindowModel.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QCoreApplication>

namespace velmora::app {

// m_view's initializer uses m_model, so the class must declare m_model first. Qt::Window keeps
// this a separate window even with a parent.
SettingsWindow::SettingsWindow(AppModel& model, QSettings& defaults, QWidget* parent, bool trayAvailable)
    : QWidget(parent, Qt::Window)
    , m_model(new SettingsWindowModel(model.settingsAccess(), model.log(), defaults, currentProgramLauncher(),
                                      [] { QCoreApplication::quit(); }, this,
                                      trayAvailable))
    , m_view(new SettingsView(m_model, new AddAllFoldersButton(model), this,
                              new WatchSettingsSection(model, model.watch())))
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(L("Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // The view fixed its own size in its constructor, so size() is already 620 by 520 here.
    setFixedSize(m_view->size());
    connect(&model, &AppModel::settingsChanged, m_model, &SettingsWindowModel::settingsChanged);
    connect(m_view, &SettingsView::pinWidget, this, &SettingsWindow::pinWidget);
}

QTabWidget* SettingsWindow::tabs() const
{
    return m_view->tabs();
}

} // namespace velmora::app
