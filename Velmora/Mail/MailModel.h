#pragma once

#include "Mail/IMAPParser.h"
#include "Mail/MailCleaner.h"
#include "Mail/MailMessage.h"
#include "Mail/MailProvider.h"
#include "Mail/MailScanReport.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {
class PasswordStore;
}

namespace velmora::app {

class AppServices;

// The state behind every mail view: account, folders, the last scan and
// its selection, the preview and the Trash view. Each long operation runs
// one MailCleaner on the model's own thread pool with a stop token (`task`
// is the page's cancel handle); results come back queued on the main
// thread, tagged with a generation so that late progress is dropped.
// Main thread only; nothing throws out of it. The password is handed to
// the sign-in and the keyring, never kept here.
class MailModel : public QObject {
    Q_OBJECT
public:
    struct Phase {
        enum class Kind { idle, signingIn, loadingFolders, scanning, deleting, deletingPermanently, loadingTrash };
        Kind kind = Kind::idle;
        QString folder; // scanning
        int done = 0;   // scanning
        int total = 0;  // scanning
        int count = 0;  // deleting, deletingPermanently

        static Phase idle() { return {}; }
        static Phase scanning(QString folder, int done, int total) { return {Kind::scanning, std::move(folder), done, total, 0}; }
        static Phase of(Kind kind, int count = 0) { return {kind, {}, 0, 0, count}; }
        bool isIdle() const { return kind == Kind::idle; }
        bool operator==(const Phase&) const = default;
    };

    // Makes the service for one action; tests and screenshots put in their
    // own. The default builds a MailCleaner with the keyring store.
    using CleanerFactory = std::function<std::unique_ptr<MailCleaner>(const MailAccount&, std::stop_token)>;

    static constexpr int batchSize = MailCleaner::screenBatchSize;

    explicit MailModel(AppServices& app, QObject* parent = nullptr);
    MailModel(AppServices& app, std::shared_ptr<const PasswordStore> passwords, CleanerFactory factory,
              QObject* parent = nullptr);
    ~MailModel() override;

    // Replaces the service maker for the actions started from now on
    // (screenshots feed their example mailbox through it).
    void setCleanerFactory(CleanerFactory factory);

    const Phase& phase() const { return m_phase; }
    const QList<IMAPParser::Mailbox>& folders() const { return m_folders; }
    const std::optional<MailScanReport>& report() const { return m_report; }
    const QSet<QString>& selected() const { return m_selected; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<MailMessage>& previewMessage() const { return m_previewMessage; }
    const std::optional<QString>& previewText() const { return m_previewText; }
    const std::optional<MailScanReport>& trashReport() const { return m_trashReport; }
    const QSet<QString>& trashSelected() const { return m_trashSelected; }
    std::optional<MailAccount> account() const;

    void setErrorMessage(std::optional<QString> text);
    void setMessage(std::optional<QString> text);
    void setSelectedIDs(QSet<QString> ids);
    void setTrashSelectedIDs(QSet<QString> ids);
    void clearPreview();

    void signIn(MailProvider provider, const QString& email, const QString& password, const QString& host, quint16 port);
    void signOut();
    void loadFolders();
    QStringList foldersToScan() const;
    void setFolder(const QString& rawName, bool included);
    void scan();
    // Stops the running operation, if any (the scan's "Cancel").
    void cancelTask();

    bool canDelete(const MailMessage& message) const;
    void setSelected(const QList<MailMessage>& messages, bool on);
    // True all, false none, none for some of the selectable messages.
    std::optional<bool> groupState(const QList<MailMessage>& messages) const;
    qint64 selectedBytes() const;
    void keepSender(const QString& email, bool keep);
    bool isKept(const QString& email) const;
    void preview(const MailMessage& message);
    void deleteSelected();
    void loadTrash();
    QList<MailMessage> trashMessages() const;
    void setTrashSelected(const QList<MailMessage>& messages, bool on);
    qint64 trashSelectedBytes() const;
    void deleteTrashSelectedPermanently();

    // Blocks until every running operation ended and its result was posted
    // (tests; the posted results still need the event loop).
    void waitForTasks();

signals:
    // A sign-in ended: `passwordSettled` when the typed password is of no
    // further use (it was saved, or the server refused it); after a failure
    // to reach the server it may be tried again as it is.
    void signInEnded(bool passwordSettled);
    void phaseChanged();
    void foldersChanged();
    void reportChanged();
    void selectionChanged();
    void messagesChanged();
    void previewChanged();
    void trashChanged();

private:
    using Work = std::function<std::function<void()>(MailCleaner&)>;
    // Runs `work` with a fresh cleaner on the pool; the function it returns
    // is applied on the main thread if this model still exists.
    void start(const MailAccount& account, Work work, bool isTask = true);
    void setPhase(Phase phase);
    // `startedAt`: when the removal was asked for, so that the record carries its real duration.
    void recordActivity(const QString& toolID, const QString& summary, qint64 count, bool failed,
                        const std::optional<QString>& error, const QDateTime& startedAt);
    void applyRemoval(bool trash, const QList<MailMessage>& asked, const MailCleaner::Removal& removal,
                      const QDateTime& startedAt);

    AppServices& m_app;
    std::shared_ptr<const PasswordStore> m_passwords;
    CleanerFactory m_factory;
    QThreadPool m_pool;
    std::stop_source m_task;
    quint64 m_generation = 0;

    Phase m_phase;
    QList<IMAPParser::Mailbox> m_folders;
    std::optional<MailScanReport> m_report;
    QSet<QString> m_selected;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_message;
    std::optional<MailMessage> m_previewMessage;
    std::optional<QString> m_previewText;
    std::optional<MailScanReport> m_trashReport;
    QSet<QString> m_trashSelected;
};

} // namespace velmora::app
