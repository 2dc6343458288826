/*
 * Lets the user switch folder watching, notifications and opening at login, and shows how each
 * stands. Clicks go to the watch service, and the widgets are then set by render(), which reads
 * the settings and the service afresh on every change either one reports. The section therefore
 * holds no state of its own beyond what the widgets display. Because render() also sets the two
 * switches, it has to block their signals while doing so.
 */
#include "Organizer/WatchSettingsSection.h"

#include "AppModel/AppServices.h"
#include "AppModel/WatchService.h"
#include "Design/Brand.h"
#include "Design/SystemSettings.h"
#include "Design/Typography.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace velmora::app {

namespace {

QString orangeStyle()
{
    return QStringLiteral("color: %1;").arg(SystemColor::orange().name());
}

} // namespace

WatchSettingsSection::WatchSettingsSection(AppServices& app, WatchService& watch, QWidget* parent)
    : QGroupBox(L("New files"), parent)
    , m_app(app)
    , m_watch(watch)
{
    auto* layout = new QVBoxLayout(this);
    m_watchSwitch = new QCheckBox(L("Watch Desktop and Downloads for new files"), this);
    // Only a state that differs from the stored setting is passed on, so a switch that merely
    // catches up with the settings does not start or stop anything.
    connect(m_watchSwitch, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_app.settings().watchForNewFiles)
            m_watch.setEnabled(on);
    });
    layout->addWidget(m_watchSwitch);

    // The rows share one parent widget, so render() can hide them all together when watching is
    // off.
    m_watchRows = new QWidget(this);
    auto* rows = new QVBoxLayout(m_watchRows);
    rows->setContentsMargins(0, 0, 0, 0);
    m_watching = plainLabel(QString(), TextStyle::callout, m_watchRows);
    m_watching->setWordWrap(true);
    rows->addWidget(m_watching);
    auto* notifications = new QHBoxLayout;
    notifications->addWidget(plainLabel(L("Notifications"), TextStyle::callout, m_watchRows));
    m_notifications = plainLabel(QString(), TextStyle::callout, m_watchRows);
    notifications->addWidget(m_notifications);
    m_allow = new QPushButton(L("Allow Notifications"), m_watchRows);
    connect(m_allow, &QPushButton::clicked, &m_watch, &WatchService::requestNotificationPermission);
    notifications->addWidget(m_allow);
    m_openSettings = new QPushButton(L("Open Notification Settings"), m_watchRows);
    m_openSettings->setFlat(true);
    connect(m_openSettings, &QPushButton::clicked, this,
            [] { openSystemSettings(QString::fromLatin1(notificationSettingsLink)); });
    notifications->addWidget(m_openSettings);
    notifications->addStretch(1);
    rows->addLayout(notifications);
    layout->addWidget(m_watchRows);

    m_login = new QCheckBox(L("Open Quenfold at login"), this);
    // Compared with the status the service reports, not with a stored wish. If the item is not
    // enabled after the request, the next render() clears the box again.
    connect(m_login, &QCheckBox::toggled, this, [this](bool on) {
        if (on != (m_watch.loginItemStatus() == WatchService::LoginItemStatus::enabled))
            m_watch.setOpenAtLogin(on);
    });
    layout->addWidget(m_login);
    m_error = plainLabel(QString(), TextStyle::caption, this);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(orangeStyle());
    layout->addWidget(m_error);
    layout->addWidget(secondaryText(
        L("When new files land in Desktop or Downloads, you get a notification and can organize them with one "
          "click. Nothing is moved automatically. Watching uses macOS file events and costs almost no battery; it "
          "works while the app is open."),
        TextStyle::caption, this));

    // Both signals are needed: the watch switch is drawn from the settings, while folders,
    // permission, login status and errors come from the service.
    connect(&m_watch, &WatchService::changed, this, &WatchSettingsSection::render);
    connect(&m_app, &AppServices::settingsChanged, this, &WatchSettingsSection::render);
    // The labels were created empty and every row visible, so the first state has to be drawn
    // here.
    render();
}

void WatchSettingsSection::showEvent(QShowEvent* event)
{
    QGroupBox::showEvent(event);
    // Follows changes made elsewhere while the window was closed.
    m_watch.refreshNotificationStatus();
}

void WatchSettingsSection::render()
{
    const bool watching = m_app.settings().watchForNewFiles;
    {
        // setChecked would otherwise emit toggled and run the handler that drives the service. The
        // inner scope ends the block at once, so the user's next click is heard.
        const QSignalBlocker blocker(m_watchSwitch);
        m_watchSwitch->setChecked(watching);
    }
    m_watchRows->setVisible(watching);
    bool errorShownAbove = false;
    // The folders actually watched decide the text, not the switch: with the switch on and no
    // folder watched, the row gives the reason, or "Not watching yet." when there is no error.
    if (!m_watch.watchedFolders().isEmpty()) {
        QStringList shown;
        for (const QString& folder : m_watch.watchedFolders())
            shown.append(DirectoryAuthorizer::abbreviateTilde(folder));
        m_watching->setText(L("Watching") + QStringLiteral(": ") + shown.join(QStringLiteral(", ")));
        m_watching->setStyleSheet(QString());
    } else {
        m_watching->setText(QStringLiteral("⚠ ") + m_watch.lastError().value_or(L("Not watching yet.")));
        m_watching->setStyleSheet(orangeStyle());
        // The row is hidden while watching is off, so only a visible row counts as having shown
        // the error. With watching off, the same error goes to the label at the bottom instead.
        errorShownAbove = watching;
    }

    // Three states: no value offers the Allow button and hides the label, true shows "Allowed",
    // and false shows "Off" with the way to the system settings.
    const std::optional<bool> allowed = m_watch.notificationsAllowed();
    m_allow->setVisible(!allowed.has_value());
    // Hidden where no settings program of the desktop is installed.
    m_openSettings->setVisible(allowed == false &&
                               hasSystemSettingsPage(QString::fromLatin1(notificationSettingsLink)));
    m_notifications->setVisible(allowed.has_value());
    if (allowed == true) {
        m_notifications->setText(L("Allowed"));
        // Drops the orange left from an earlier "Off" before the secondary look is applied.
        m_notifications->setStyleSheet(QString());
        makeSecondary(m_notifications);
    } else if (allowed == false) {
        m_notifications->setText(L("Off"));
        m_notifications->setStyleSheet(orangeStyle());
    }

    {
        const QSignalBlocker blocker(m_login);
        m_login->setChecked(m_watch.loginItemStatus() == WatchService::LoginItemStatus::enabled);
    }
    const bool showError = m_watch.lastError().has_value() && !errorShownAbove;
    m_error->setVisible(showError);
    // The error is read only when there is one to show; otherwise the old text is cleared.
    m_error->setText(showError ? *m_watch.lastError() : QString());
}

} // namespace velmora::app
