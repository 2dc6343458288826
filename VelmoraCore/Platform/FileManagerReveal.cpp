#include "Platform/FileManagerReveal.h"

#include <QAtomicInteger>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace velmora::FileManagerReveal {

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");
constexpr int kCallTimeoutMs = 5000;

QString connectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("velmora-file-manager-%1").arg(counter.fetchAndAddRelaxed(1));
}

QString parentFolder(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

QString fileUri(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

void reveal(const QString& path, FolderOpener openFolder)
{
    if (!openFolder)
        openFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };

    // A connection of its own per request, so that the bus address is read
    // now and the connection goes once the answer is in.
    const QString name = connectionName();
    // libdbus keeps the first bus addresses a process used; the variable is
    // read here so that it counts at every request.
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    QDBusConnection bus = address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                            : QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        openFolder(parentFolder(path));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ShowItems"));
    call << QStringList{fileUri(path)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, name, path, openFolder = std::move(openFolder)] {
                         if (watcher->isError())
                             openFolder(parentFolder(path));
                         watcher->deleteLater();
                         QDBusConnection::disconnectFromBus(name);
                     });
}

} // namespace velmora::FileManagerReveal
