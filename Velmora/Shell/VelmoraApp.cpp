/*
 * Assembles the application and decides when it ends. The constructor works upwards from the
 * application model through the tool and widget models to the main window, menus and tray icon;
 * the settings window and the desktop widget are made on first request and then kept. Close events
 * of these three windows pass through one event filter, which quits once neither a tray icon nor a
 * visible window remains. Whether the desktop widget is pinned is stored in the user defaults and
 * read at start-up.
 */
#include "Shell/VelmoraApp.h"

#include "AppModel/AppModel.h"
#include "Files/SettingsStore.h"
#include "Health/AlertsModel.h"
#include "Health/HealthMonitor.h"
#include "Network/NetworkModel.h"
#include "Shell/AppIcon.h"
#include "Shell/DesktopWidgetWindow.h"
#include "Shell/MainWindow.h"
#include "Shell/SectionsMenu.h"
#include "Shell/SettingsWindow.h"
#include "Shell/SettingsWindowModel.h"
#include "Shell/SidebarView.h"
#include "Shell/ToolModels.h"
#include "Shell/Widget/WidgetModel.h"
#include "Shell/WidgetPanel.h"
#include "Store/Localization.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QSystemTrayIcon>

namespace velmora::app {

VelmoraApp::VelmoraApp(std::unique_ptr<QSettings> defaults, const QString& databasePath, DiagnosticsLog& log,
                       const NetworkEndpoints& endpoints, HealthServices health, QObject* parent,
                       bool trayAvailable)
    : QObject(parent)
    , m_defaults(std::move(defaults))
    , m_endpoints(endpoints)
{
    // The defaults parameter was moved from in the initializer list, so from here on only
    // m_defaults may be used.
    m_model = std::make_unique<AppModel>(std::make_unique<SettingsStore>(*m_defaults, log), databasePath, log,
                                         std::move(health));
    m_tools = std::make_unique<ToolModels>(*m_model);
    // Has to precede the first call of network(), so it is done before the main window receives
    // the tools.
    m_tools->setNetworkEngines(NetworkEngines::live(endpoints));
    m_widgetModel = std::make_unique<WidgetModel>(*m_defaults, *m_model);
    m_widgetModel->setMonitor(m_tools->health());
    // Read once: switching the tray widget takes effect at the next launch.
    const bool trayWanted = SettingsWindowModel::menuBarWidgetWanted(*m_defaults);
    // A missing tray outranks the stored choice: without one the state is unavailable even when
    // the widget is wanted.
    m_panelIcon = !trayAvailable ? PanelIcon::unavailable : trayWanted ? PanelIcon::shown : PanelIcon::turnedOff;
    m_tools->alerts().setPanelIcon(m_panelIcon);
    m_main = std::make_unique<MainWindow>(*m_tools, *m_defaults);
    connect(m_main->sidebar(), &SidebarView::settingsRequested, this, &VelmoraApp::showSettings);
    connect(m_model.get(), &AppModel::settingsWindowRequested, this, &VelmoraApp::showSettings);
    buildMenus();
    // Otherwise m_tray stays null, and keepsRunning() then counts visible windows alone.
    if (m_panelIcon == PanelIcon::shown)
        setUpTray();
    // Quitting is decided here rather than by Qt, which does not count the
    // desktop widget (a tool window) as a window that keeps the program open.
    QApplication::setQuitOnLastWindowClosed(false);
    // The settings window and the desktop widget get the same filter when they are created.
    m_main->installEventFilter(this);
    // A widget left on the desktop at the last quit comes back.
    if (m_defaults->value(QString::fromLatin1(widgetPinnedKey)).toBool())
        pinWidget();
}

VelmoraApp::~VelmoraApp() = default;

void VelmoraApp::buildMenus()
{
    QMenuBar* bar = m_main->menuBar();
    QMenu* application = bar->addMenu(QStringLiteral("Quenfold"));
    QAction* settings = application->addAction(L("Settings…"));
    settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    settings->setMenuRole(QAction::PreferencesRole);
    connect(settings, &QAction::triggered, this, &VelmoraApp::showSettings);
    application->addSeparator();
    QAction* quit = application->addAction(L("Quit Quenfold"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    // Queued, so quitting starts from the event loop after the menu has finished handling the
    // click.
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    bar->addMenu(makeSectionsMenu(*m_model, [this] { pinWidget(); }, m_main.get()));
}

void VelmoraApp::showMainWindow()
{
    // show() alone would leave a minimized window minimized.
    if (m_main->isMinimized())
        m_main->showNormal();
    else
        m_main->show();
    m_main->raise();
    m_main->activateWindow();
}

bool VelmoraApp::keepsRunning() const
{
    // A window that has not been created yet counts as hidden. The lambda is generic because the
    // three pointers have different types.
    const auto visible = [](const auto& window) { return window && window->isVisible(); };
    return m_tray != nullptr || visible(m_main) || visible(m_widget) || visible(m_settings);
}

bool VelmoraApp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close) {
        // Closing the desktop widget takes it off the desktop for the next
        // launches too; quitting leaves it where it is.
        if (m_widget && watched == m_widget.get())
            m_defaults->setValue(QString::fromLatin1(widgetPinnedKey), false);
        // Looked at once the window is really hidden.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checks the state afresh, so a window opened in the meantime, or one that refused
                // to close, keeps the program running.
                if (!keepsRunning())
                    QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    }
    // The close event is only observed; the base class returns false, so the window still handles
    // it.
    return QObject::eventFilter(watched, event);
}

void VelmoraApp::showSettings()
{
    if (!m_settings) {
        // Created without a parent, so the unique_ptr is its sole owner and it stands as a window
        // of its own.
        m_settings = std::make_unique<SettingsWindow>(*m_model, *m_defaults, nullptr,
                                                      m_panelIcon != PanelIcon::unavailable);
        m_settings->installEventFilter(this);
        connect(m_settings.get(), &SettingsWindow::pinWidget, this, &VelmoraApp::pinWidget);
    }
    // A window that is already open stays where the user put it and is only brought to the front.
    if (!m_settings->isVisible()) {
        // Opens over the main window, where the user is looking. Client
        // areas are centred: before its first show the window's frame is
        // not known yet.
        QRect area = m_settings->geometry();
        // Moves without resizing: a 600 by 400 window over a 1000 by 800 main window at (0, 0)
        // lands at (200, 200).
        area.moveCenter(m_main->geometry().center());
        m_settings->setGeometry(area);
    }
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

void VelmoraApp::pinWidget()
{
    if (!m_widget) {
        m_widget = std::make_unique<DesktopWidgetWindow>(*m_widgetModel);
        m_widget->installEventFilter(this);
        connect(m_widget->panel(), &WidgetPanel::removeFromDesktop, this, &VelmoraApp::unpinWidget);
        connect(m_widget->panel(), &WidgetPanel::showMainWindow, this, &VelmoraApp::showMainWindow);
    }
    m_widget->show();
    m_widget->raise();
    // Stored on each call, because closing the widget sets the value to false.
    m_defaults->setValue(QString::fromLatin1(widgetPinnedKey), true);
}

void VelmoraApp::unpinWidget()
{
    // close() rather than hide(), because the close event is what makes eventFilter() clear the
    // pinned setting and check whether to quit.
    if (m_widget)
        m_widget->close();
}

void VelmoraApp::setUpTray()
{
    m_tray = new QSystemTrayIcon(appIcon(), this);
    m_tray->setToolTip(QStringLiteral("Quenfold"));

    // Shows the same widget model as the desktop widget, so both present one state.
    auto* panel = new WidgetPanel(*m_widgetModel, false);
    // A popup closes when the user clicks outside it. It has no parent and is owned by
    // m_trayPanel, while the layout gives it ownership of the panel.
    m_trayPanel.reset(new QWidget(nullptr, Qt::Popup));
    auto* layout = new QVBoxLayout(m_trayPanel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    connect(panel, &WidgetPanel::pinToDesktop, this, [this] {
        // The popup is put away before the other window opens, which is why this is not connected
        // straight to pinWidget().
        m_trayPanel->hide();
        pinWidget();
    });
    connect(panel, &WidgetPanel::showMainWindow, this, [this] {
        m_trayPanel->hide();
        showMainWindow();
    });

    // Some trays deliver no clicks at all; their menu still reaches everything.
    auto* menu = new QMenu(m_main.get());
    connect(menu->addAction(L("Open Quenfold")), &QAction::triggered, this, &VelmoraApp::showMainWindow);
    connect(menu->addAction(L("Pin to the desktop")), &QAction::triggered, this, &VelmoraApp::pinWidget);
    menu->addSeparator();
    connect(menu->addAction(L("Quit Quenfold")), &QAction::triggered, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);
    // The tray icon does not take ownership of its menu, so the main window is the menu's parent.
    m_tray->setContextMenu(menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is the plain click; other reasons, such as the request for the context menu,
        // leave the panel alone.
        if (reason == QSystemTrayIcon::Trigger)
            toggleTrayPanel();
    });
    m_tray->show();
}

void VelmoraApp::toggleTrayPanel()
{
    if (m_trayPanel->isVisible()) {
        m_trayPanel->hide();
        return;
    }
    // The size is needed for placing the panel below, before it is shown.
    m_trayPanel->adjustSize();
    const QRect icon = m_tray->geometry();
    // Trays that do not report where the icon is give an invalid rectangle, and the mouse position
    // stands in for it.
    QPoint anchor = icon.isValid() ? icon.bottomLeft() : QCursor::pos();
    // If the anchor lies on no screen, the panel is placed there unadjusted.
    if (QScreen* screen = QGuiApplication::screenAt(anchor)) {
        const QRect area = screen->availableGeometry();
        const QSize size = m_trayPanel->size();
        // Below the icon when it sits at the top of the screen, above it otherwise.
        if (icon.isValid() && icon.center().y() > area.center().y())
            anchor = icon.topLeft() - QPoint(0, size.height());
        // Keeps the panel inside the available area. With an area from 0 to 1919 and a panel 300
        // wide, an icon at x 1850 gives 1619.
        anchor.setX(std::clamp(anchor.x(), area.left(), area.right() - size.width()));
        anchor.setY(std::clamp(anchor.y(), area.top(), area.bottom() - size.height()));
    }
    m_trayPanel->move(anchor);
    m_trayPanel->show();
}

} // namespace velmora::app
