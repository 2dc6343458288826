/*
 * Turns files arriving in the watched folders into a list of names per folder, a badge count and
 * desktop notifications, and turns clicks on those into navigation. apply() builds the watcher
 * from the published settings; its reports are queued to this object and enter through receive(),
 * which fills the list that the badge and the banner are computed from. clear() empties that list
 * for one folder or for all, also after a click. Alerts travel over the same notification channel
 * under their own key prefix and leave the list alone.
 */
#include "AppModel/WatchService.h"

#include "AppModel/AppServices.h"
#include "Organizer/FolderWatcher.h"
#include "Platform/DesktopNotifications.h"
#include "Platform/UserFolders.h"
#include "Store/DiagnosticsLog.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/FailureReason.h"
#include "Store/Localization.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace velmora::app {

namespace {

constexpr auto watchCategory = "watch";
constexpr auto alertsCategory = "alerts";

// The last path component: "/home/ann/Downloads" gives "Downloads". A path ending in a slash would
// give an empty name.
QString folderName(const QString& folder)
{
    return QFileInfo(folder).fileName();
}

} // namespace

// The login status is read from m_autostart, not from the moved-from parameter, so m_autostart has
// to be declared before m_loginItemStatus: members are initialised in declaration order.
WatchService::WatchService(AppServices& app, const QDBusConnection& bus, AutostartEntry autostart, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_notifications(new DesktopNotifications(bus, QCoreApplication::applicationName(),
                                               QString::fromLatin1(desktopEntry), this))
    , m_badge(bus, QString::fromLatin1(desktopEntry) + QStringLiteral(".desktop"))
    , m_autostart(std::move(autostart))
    , m_executable(QCoreApplication::applicationFilePath())
    , m_loginItemStatus(m_autostart.status())
    , m_latency(FolderWatcher::defaultLatency)
{
    connect(m_notifications, &DesktopNotifications::activated, this,
            [this](const QString&, const QHash<QString, QString>& userInfo) { handleClick(userInfo); });
    connect(m_notifications, &DesktopNotifications::failed, this, [this](const QString& key, const QString& message) {
        // A failure brings back only the key, so the prefix given when posting decides the log
        // category.
        const char* category = key.startsWith(QLatin1String(alertPrefix)) ? alertsCategory : watchCategory;
        m_app.log().warning(category, QStringLiteral("Notification not shown: ") + message);
    });
    refreshNotificationStatus();
}

WatchService::~WatchService() = default;

qint64 WatchService::totalNewFiles() const
{
    qint64 total = 0;
    for (const QStringList& names : m_newFiles)
        total += names.size();
    return total;
}

// Keeps those of Desktop and Downloads that the authorised directories cover. Whether they exist
// is not checked here; apply() deals with that once the watcher fails to start.
QStringList WatchService::candidateFolders() const
{
    const DirectoryAuthorizer authorizer(m_app.settings().authorizedDirectories, QStringList());
    const UserFolders user = UserFolders::of(QDir::homePath());
    QStringList folders;
    for (const QString& folder : {user.desktop, user.downloads}) {
        if (authorizer.isAuthorized(folder))
            folders.append(folder);
    }
    return folders;
}

void WatchService::setLastError(std::optional<QString> error)
{
    m_lastError = std::move(error);
}

void WatchService::apply()
{
    // The old watcher goes first, so each early return below leaves nothing watched. The names
    // gathered so far stay in m_newFiles and survive a re-apply.
    m_watcher.reset();
    m_watchedFolders.clear();
    if (!m_app.settings().watchForNewFiles) {
        emit changed();
        return;
    }
    const QStringList folders = candidateFolders();
    if (folders.isEmpty()) {
        setLastError(L("Desktop and Downloads are not inside an authorized folder. Use Add All Folders first."));
        emit changed();
        return;
    }

    const QPointer<WatchService> self(this);
    auto watcher = std::make_unique<FolderWatcher>(
        folders, m_debounce, m_settle,
        [self](const QString& folder, const QStringList& names) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, folder, names] {
                    if (self)
                        self->receive(folder, names);
                },
                Qt::QueuedConnection);
        },
        m_latency, m_app.ownChanges());
    if (watcher->start()) {
        // A folder that does not exist is not watched, so it is not named.
        m_watchedFolders = watcher->watchedFolders();
        // Stored only after a successful start; on failure the local watcher is destroyed and
        // m_watcher stays null. The folder list is read before this move, which empties `watcher`.
        m_watcher = std::move(watcher);
        setLastError(std::nullopt);
        m_app.log().info(watchCategory,
                         QStringLiteral("Watching %1 folder(s) for new files").arg(m_watchedFolders.size()));
    } else if (std::none_of(folders.begin(), folders.end(), [](const QString& folder) { return QFileInfo(folder).isDir(); })) {
        // Reached only when not one candidate is a directory. With Desktop missing but Downloads
        // present, a failed start goes to the last branch instead.
        QStringList shown;
        for (const QString& folder : folders)
            shown.append(DirectoryAuthorizer::abbreviateTilde(folder));
        setLastError(L("None of the folders to watch exists: %@.", {shown.join(QStringLiteral(", "))}));
        m_app.log().info(watchCategory, QStringLiteral("No folder to watch exists"));
    } else {
        setLastError(L("macOS refused to start watching the folders."));
        m_app.log().error(watchCategory, QStringLiteral("FSEventStream could not be started"));
    }
    emit changed();
}

void WatchService::setEnabled(bool enabled)
{
    // Must precede apply(), which reads the flag back from the published settings. The permission
    // check does not decide whether watching starts.
    m_app.updateSettings([enabled](AppSettings& settings) { settings.watchForNewFiles = enabled; });
    if (enabled)
        requestNotificationPermission();
    apply();
}

void WatchService::receive(const QString& folder, const QStringList& names)
{
    // Keeps folders without names out of m_newFiles, and names.first() below needs at least one.
    if (names.isEmpty())
        return;
    m_newFiles[folder].append(names);
    updateBadge();
    m_app.log().info(watchCategory, QStringLiteral("%1 new file(s) in %2").arg(names.size()).arg(folderName(folder)));

    DesktopNotification notification;
    notification.key = QLatin1String(newFilesPrefix) + folder;
    // The title counts this report alone, while the badge counts everything not yet cleared: after
    // 5 files, a report of 2 says 2 and the badge shows 7.
    notification.title = notificationTitle(folder, names.size());
    notification.body = notificationBody(names.size(), names.first());
    notification.sound = false;
    // handleClick() reads the folder back from here to know what to analyse and clear.
    notification.userInfo.insert(QString::fromLatin1(folderKey), folder);
    m_notifications->post(notification);
    emit changed();
}

QString WatchService::notificationTitle(const QString& folder, qint64 count)
{
    if (count == 1)
        return L("New file in %@", {folderName(folder)});
    return L("%@ new files in %@", {count, folderName(folder)});
}

// The example is one of the counted files, hence the subtraction: 4 files with "a.pdf" read as
// "a.pdf" and 3 more.
QString WatchService::notificationBody(qint64 count, const std::optional<QString>& example)
{
    if (!example)
        return L("Click to organize.");
    if (count < 2)
        return L("“%@”. Click to organize.", {*example});
    return L("“%@” and %@ more. Click to organize.", {*example, count - 1});
}

// One part per folder with uncleared files, such as "1 new file in Desktop · 3 new files in
// Downloads"; empty when there are none.
QString WatchService::bannerSummary() const
{
    QStringList parts;
    for (auto entry = m_newFiles.cbegin(); entry != m_newFiles.cend(); ++entry) {
        const qsizetype count = entry.value().size();
        parts.append(count == 1 ? L("1 new file in %@", {folderName(entry.key())})
                                : L("%@ new files in %@", {count, folderName(entry.key())}));
    }
    return parts.join(QStringLiteral(" · "));
}

void WatchService::clear(const std::optional<QString>& folder)
{
    if (folder)
        m_newFiles.remove(*folder);
    else
        m_newFiles.clear();
    updateBadge();
    emit changed();
}

void WatchService::updateBadge()
{
    const qint64 total = totalNewFiles();
    // Zero is passed as no count at all, not as the number 0.
    m_badge.setCount(total < 1 ? std::nullopt : std::optional<qint64>(total));
}

void WatchService::refreshNotificationStatus()
{
    // The answer comes through a callback, so the guarded pointer lets it be dropped if this
    // object has gone by then.
    const QPointer<WatchService> self(this);
    m_notifications->checkAvailable([self](bool available, const QString&) {
        if (!self)
            return;
        self->m_notificationsAllowed = available;
        emit self->changed();
    });
}

void WatchService::requestNotificationPermission()
{
    // There is no permission to ask for here: notifications are allowed
    // when a notification server answers.
    const QPointer<WatchService> self(this);
    m_notifications->checkAvailable([self](bool available, const QString&) {
        if (!self)
            return;
        self->m_notificationsAllowed = available;
        // The difference from refreshNotificationStatus(), which stores the answer without
        // touching the last error.
        if (!available)
            self->setLastError(L("Notifications are off for this app; new files are still shown in the Organizer."));
        emit self->changed();
    });
}

void WatchService::postAlert(const QString& id, const QString& title, const QString& body, const QString& section)
{
    DesktopNotification notification;
    notification.key = QLatin1String(alertPrefix) + id;
    notification.title = title;
    notification.body = body;
    notification.sound = true;
    // The section makes a click open that tool; without it handleClick() would go to the organizer
    // and clear the new files.
    notification.userInfo.insert(QString::fromLatin1(sectionKey), section);
    m_notifications->post(notification);
}

void WatchService::setOpenAtLogin(bool on)
{
    try {
        if (on)
            m_autostart.enable(m_executable, QCoreApplication::applicationName());
        else
            m_autostart.disable();
        // Success removes whatever error was there, including one left by folder watching.
        setLastError(std::nullopt);
    } catch (const std::exception& error) {
        const QString description = failureDescription(error);
        setLastError(L("Could not change “Open at login”: %@", {description}));
        m_app.log().error(watchCategory, QStringLiteral("Login item change failed: ") + description);
    }
    // Read back after success and failure alike, so the status shown is that of the entry itself,
    // not the one requested.
    m_loginItemStatus = m_autostart.status();
    emit changed();
}

void WatchService::handleClick(const QHash<QString, QString>& userInfo)
{
    const auto value = [&userInfo](const char* key) -> std::optional<QString> {
        const auto found = userInfo.constFind(QString::fromLatin1(key));
        if (found == userInfo.cend())
            return std::nullopt;
        return *found;
    };
    const std::optional<QString> folder = value(folderKey);
    const std::optional<QString> section = value(sectionKey);
    emit raiseRequested();
    // A section takes precedence: the click ends here, with the new files still listed and
    // counted.
    if (section) {
        m_app.open(*section);
        return;
    }
    m_app.setSelection(SidebarItem::organizer);
    if (folder)
        m_app.requestFolderAnalysis(*folder);
    // With a folder only its names are dropped; a click carrying neither key passes no folder and
    // empties the whole list.
    clear(folder);
}

// Only stores the values; they take effect at the next apply(), which hands them to a new watcher.
void WatchService::setWatchTiming(double debounce, double settle, double latency)
{
    m_debounce = debounce;
    m_settle = settle;
    m_latency = latency;
}

} // namespace velmora::app
