#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace velmora::test {

// A notification server for tests: owns org.freedesktop.Notifications on the
// given connection, records every Notify call and answers ids counting from
// 1 (or the replaced id), and can emit ActionInvoked.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        uint answeredId = 0;
    };

    explicit FakeNotificationServer(QDBusConnection connection);
    ~FakeNotificationServer() override;

    bool isRegistered() const { return m_registered; }
    const QList<Call>& calls() const { return m_calls; }
    // Emits ActionInvoked(id, action) from this server's connection.
    void invoke(uint id, const QString& action = QStringLiteral("default"));
    // The same signal from another connection (a foreign sender).
    static void invokeFrom(QDBusConnection connection, uint id, const QString& action = QStringLiteral("default"));

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

private:
    QDBusConnection m_connection;
    bool m_registered = false;
    QList<Call> m_calls;
    uint m_nextId = 1;
};

} // namespace velmora::test
