#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace velmora::test {

// A private session bus and gnome-keyring for this test process, in
// `folder`: DBUS_SESSION_BUS_ADDRESS points at it from start() on. libsecret
// keeps its connection for the life of the process, so start one per
// process, before the first keyring call. `unlocked` false starts the
// keyring locked, so that every write needs a prompt (which fails headless).
class PrivateKeyring {
public:
    explicit PrivateKeyring(QString folder);
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    bool start(bool unlocked, QString* error);
    void stop();

private:
    QString m_folder;
    QString m_runDir;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_keyring;
};

} // namespace velmora::test
