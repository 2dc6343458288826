#include "Shell/MainWindow.h"

#include "AppModel/AppModel.h"
#include "AppModel/WatchService.h"
#include "Design/Feature.h"
#include "Design/MessageDialog.h"
#include "Health/AlertsModel.h"
#include "Health/HealthMonitor.h"
#include "Shell/DatabaseUnavailableView.h"
#include "Shell/OnboardingOverlay.h"
#include "Shell/OnboardingView.h"
#include "Shell/Screens.h"
#include "Shell/SidebarView.h"
#include "Shell/ToolModels.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QShowEvent>
#include <QSplitter>

#include <algorithm>

namespace velmora::app {

namespace {

// The tools that move things to the Trash to make room.
bool freesSpace(SidebarItem item)
{
    return item == SidebarItem::cleaner || item == SidebarItem::organizer || item == SidebarItem::uninstaller;
}

} // namespace

MainWindow::MainWindow(ToolModels& tools, QSettings& defaults, QWidget* parent)
    : QMainWindow(parent)
    , m_tools(tools)
    , m_model(tools.app())
{
    setObjectName(QString::fromLatin1(objectNameText));
    setMinimumSize(minimumWindowSize);
    resize(defaultWindowSize);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(Qt::Horizontal, central);
    m_split->setChildrenCollapsible(false);
    m_sidebar = new SidebarView(m_model, defaults, m_split);
    // Long titles (in Bulgarian) widen the sidebar rather than being cut.
    m_sidebar->setMinimumWidth(std::clamp(m_sidebar->widthForTitles(), sidebarMinimumWidth, sidebarIdealWidth));
    m_sidebar->setMaximumWidth(sidebarMaximumWidth);
    m_detailHost = new QWidget(m_split);
    m_detailHost->setAutoFillBackground(true);
    QPalette detailPalette = m_detailHost->palette();
    detailPalette.setColor(QPalette::Window, detailPalette.color(QPalette::Base));
    m_detailHost->setPalette(detailPalette);
    new QVBoxLayout(m_detailHost);
    m_detailHost->layout()->setContentsMargins(0, 0, 0, 0);
    m_split->addWidget(m_sidebar);
    m_split->addWidget(m_detailHost);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({sidebarIdealWidth, defaultWindowSize.width() - sidebarIdealWidth});
    layout->addWidget(m_split);
    setCentralWidget(central);

    m_onboarding = new OnboardingOverlay(
        [&tools](QWidget* parent) { return OnboardingView::create(tools, parent); }, central);

    connect(&m_model, &AppModel::selectionChanged, this, &MainWindow::showSelection);
    connect(&m_model, &AppModel::settingsChanged, this, &MainWindow::followOnboarding);
    connect(&m_model, &AppModel::alertMessageChanged, this, &MainWindow::followAlert);
    connect(&m_model, &AppModel::databaseOpened, this, &MainWindow::showSelection);
    showSelection();
    followOnboarding();
    followAlert();
}

void MainWindow::showSelection()
{
    QWidget* next = nullptr;
    // The window carries the name of the page it shows: the screen's own
    // title, else its tool's name; the database page has none of its own.
    QString page = L("Quenfold");
    const SidebarItem item = m_model.selection().value_or(SidebarItem::home);
    const auto error = m_model.databaseError();
    // On a full disk the tools that free space stay: they are how the user
    // makes room, and their records wait for the database.
    if (error && !(m_model.databaseFull() && freesSpace(item))) {
        next = new DatabaseUnavailableView(*error, m_model.databaseURL(), m_model.databaseFull(), m_detailHost);
    } else {
        next = makeScreen(m_tools, item, m_detailHost);
        page = next->windowTitle().isEmpty() ? title(featureOf(item)) : next->windowTitle();
    }
    if (m_detail) {
        // The old screen may be the sender of this change: it goes once
        // control returns to the event loop.
        m_detailHost->layout()->removeWidget(m_detail);
        m_detail->hide();
        m_detail->deleteLater();
    }
    m_detail = next;
    m_detailHost->layout()->addWidget(m_detail);
    setWindowTitle(page);
}

void MainWindow::followOnboarding()
{
    const bool guide = !m_model.settings().hasCompletedOnboarding;
    // While the guide is up nothing behind it takes clicks or keyboard focus.
    m_split->setEnabled(!guide);
    m_onboarding->setActive(guide);
}

void MainWindow::followAlert()
{
    const std::optional<QString> message = m_model.alertMessage();
    if (!message) {
        if (m_alert)
            m_alert->close();
        return;
    }
    if (m_alert) {
        m_alert->setMessage(*message);
        return;
    }
    // The message is shown as it is: models have already translated it.
    m_alert = new MessageDialog(L("Something went wrong"), *message,
                                {{L("OK"), QDialogButtonBox::RejectRole}}, this);
    m_alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_alert, &MessageDialog::answered, this, [this] {
        m_alert = nullptr;
        m_model.setAlertMessage(std::nullopt);
    });
    m_alert->open();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system (restoring from
    // minimised); only the window being shown again restarts the work.
    if (!event->spontaneous())
        runStartTask();
}

void MainWindow::runStartTask()
{
    // Folder watching, the health monitor and the alerts check start here,
    // in that order, once their models exist.
    WatchService& watch = m_model.watch();
    connect(&watch, &WatchService::raiseRequested, this, &MainWindow::bringToFront, Qt::UniqueConnection);
    watch.apply();
    m_tools.health().start();
    m_tools.alerts().start();
    emit started();
}

void MainWindow::bringToFront()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

} // namespace velmora::app
