#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmora::test {

// A private Dovecot IMAP server for tests and benchmarks: certificates,
// configuration, state and mailboxes all live in `folder`; plain IMAP on
// 127.0.0.1 and IMAP over TLS on 127.0.0.2, each on a free port, so
// parallel test processes never meet. Every user name is accepted with
// `password`, so a fresh user name gives a fresh, empty mailbox. Works as
// root (mail runs as the "mail" user) and unprivileged (as oneself).
// No GoogleTest in here: the benchmarks use it too.
class DovecotServer {
public:
    // Which certificate the TLS listener presents.
    enum class Leaf {
        good,       // signed by the folder's CA, for 127.0.0.2 and localhost
        otherHost,  // signed by the CA, for 127.0.0.3 only
        selfSigned, // for 127.0.0.2, signed by itself
    };

    struct Options {
        QString capability = QStringLiteral("IMAP4rev1 UIDPLUS");
        Leaf leaf = Leaf::good;
        QString password = QStringLiteral("quenfold-test-pass");
        // The configuration template; empty: $QUENFOLD_SOURCE_DIR's
        // tests/fixtures/dovecot/dovecot.conf.in.
        QString templatePath;
    };

    static constexpr const char* plainAddress = "127.0.0.1";
    static constexpr const char* tlsAddress = "127.0.0.2";

    DovecotServer(QString folder, Options options);
    DovecotServer() = delete;
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    // Makes the certificates and configuration and starts Dovecot; returns
    // once it greets on the plain port. False with `error` set on failure.
    bool start(QString* error);
    // SIGTERM, waits, SIGKILL after five seconds. Also done by the destructor.
    void stop();

    quint16 plainPort() const { return m_plainPort; }
    quint16 tlsPort() const { return m_tlsPort; }
    const QString& folder() const { return m_folder; }
    const QString& password() const { return m_options.password; }
    QString caCertificatePath() const { return m_folder + QStringLiteral("/ca.pem"); }
    QString configPath() const { return m_folder + QStringLiteral("/dovecot.conf"); }
    // The Maildir of `user` (created by Dovecot on first use, or by seeding).
    QString maildir(const QString& user) const;
    // The uid and gid mail is stored under.
    uint mailUid() const { return m_uid; }
    uint mailGid() const { return m_gid; }

    // Runs `doveadm -c <config> <arguments>` with `input` on standard input;
    // its standard output, or none when it did not exit with 0 (`error`
    // then holds its standard error).
    std::optional<QByteArray> doveadm(const QStringList& arguments, const QByteArray& input = {},
                                      QString* error = nullptr) const;
    // One message to seed straight into a Maildir: its bytes and its
    // Maildir flag letters ("S" seen, "F" flagged, "T" deleted, sorted).
    struct SeedMessage {
        QByteArray bytes;
        QString flags;
    };
    // Writes `messages` into `user`'s folder `mailbox` (its IMAP raw name,
    // "INBOX" or a name in modified UTF-7, "/" between levels) as files of
    // cur/, owned by the mail user; much faster than doveadm for many
    // messages. Dovecot gives them UIDs in file-name order on first access.
    bool seedMaildir(const QString& user, const QString& mailbox, const QList<SeedMessage>& messages,
                     QString* error = nullptr) const;

    // Seeding helpers on doveadm; false when doveadm failed.
    bool save(const QString& user, const QString& mailbox, const QByteArray& message) const;
    bool createMailbox(const QString& user, const QStringList& names) const;

private:
    bool makeCertificates(QString* error);
    bool writeConfig(QString* error);
    bool waitForGreeting(QString* error);

    QString m_folder;
    Options m_options;
    quint16 m_plainPort = 0;
    quint16 m_tlsPort = 0;
    uint m_uid = 0;
    uint m_gid = 0;
    QString m_runDir;
    bool m_ownRunDir = false;
    std::unique_ptr<QProcess> m_process;
};

} // namespace velmora::test
