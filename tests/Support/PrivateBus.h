#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>
#include <mutex>

namespace velmora::test {

// A dbus-daemon of the test's own, listening on a socket in `folder`, that
// stands in for the system or session bus while it lives: the chosen
// variable (DBUS_SYSTEM_BUS_ADDRESS or DBUS_SESSION_BUS_ADDRESS) points at
// it and is restored afterwards. `address()` is empty when it did not start.
class PrivateBus {
public:
    PrivateBus(const QString& folder, const char* addressVariable);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
    QString m_socket;
    QByteArray m_variable;
    QByteArray m_saved;
    bool m_hadVariable = false;
};

// A stand-in for logind's manager on a private bus: Inhibit hands out the
// write end of a pipe and keeps the read end, so the test sees when every
// copy of the descriptor is closed. Serves from a thread of its own, so
// that a blocking call from the test's thread is answered.
class FakeLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeLoginManager(const QString& address);
    ~FakeLoginManager() override;

    // The arguments of each Inhibit call, joined with "|".
    QStringList calls() const;
    // Whether the descriptor of the last call is closed everywhere (its
    // pipe's read end sees the end of the data); false without a call.
    bool lastLockClosed() const;
    // The descriptors handed out and not yet closed everywhere.
    int heldLocks() const;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode);

private:
    QThread m_thread;
    QString m_connection;
    // Whether the lock of call `index` is closed everywhere; with m_mutex held.
    bool closedLocked(qsizetype index) const;

    mutable std::mutex m_mutex; // guards m_calls and m_readEnds
    QStringList m_calls;
    // The read end of each call's pipe, -1 once its end was seen.
    mutable QList<int> m_readEnds;
};

// A stand-in for the file manager's org.freedesktop.FileManager1 on a
// private bus; records the URIs of each ShowItems call. Serves on the
// thread that made it.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FakeFileManager(const QString& address);
    ~FakeFileManager() override;

    const QList<QStringList>& shown() const { return m_shown; }

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId);

private:
    QString m_connection;
    QList<QStringList> m_shown;
};

} // namespace velmora::test
