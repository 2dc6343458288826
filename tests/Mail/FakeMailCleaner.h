/*
 * Replaces the mail server and the keyring with plain memory, so that a mail model can be tested
 * without either. A test fills one FakeMailbox and gives the model its factory; the cleaners made
 * there all keep a reference to that box, which therefore has to outlive them. Each operation
 * first passes the gate, leaves with the box's mutex held, then throws the set failure or answers
 * from the box's fields. Because the lock is kept until the operation returns, a test that reads
 * or changes fields while operations may run must take the same mutex.
 */
#pragma once

#include "Mail/MailCleaner.h"
#include "Mail/MailModel.h"
#include "Mail/PasswordStore.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace velmora::test {

// Passwords in memory, for models that never reach a keyring.
class MemoryPasswords final : public PasswordStore {
public:
    std::optional<QString> password(const MailAccount& account) const override
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_passwords.constFind(account.id);
        // The optional is spelled out because nullopt and a plain QString have no common type for
        // the conditional.
        return it == m_passwords.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    void setPassword(const QString& password, const MailAccount& account) const override
    {
        std::lock_guard lock(m_mutex);
        m_passwords.insert(account.id, password);
    }
    void deletePassword(const MailAccount& account) const override
    {
        std::lock_guard lock(m_mutex);
        // Checked before the removal, so a deletion that fails leaves the password stored.
        if (deleteFailure)
            throw *deleteFailure;
        m_passwords.remove(account.id);
    }
    // Read under the private mutex but set without it: set it before a deletion can be running.
    std::optional<MailError> deleteFailure;

private:
    // Mutable, like the map, because the overridden methods are const even where they write.
    mutable std::mutex m_mutex;
    mutable QHash<QUuid, QString> m_passwords;
};

// A mailbox without a server: what the operations of FakeMailCleaner find,
// return or throw, and a gate that holds every operation while it is shut.
struct FakeMailbox {
    std::mutex mutex;
    // The _any variant, since std::condition_variable has no wait that takes a stop token.
    std::condition_variable_any opened;
    bool held = false;
    QList<IMAPParser::Mailbox> folders{{QStringLiteral("INBOX"), QStringLiteral("INBOX"), {}},
                                       {QStringLiteral("Trash"), QStringLiteral("Trash"), {QStringLiteral("\\Trash")}}};
    QList<MailMessage> messages;
    QList<MailMessage> trash;
    QString previewText;
    // Thrown by every operation while set.
    std::optional<MailError> failure;
    // Returned by moves and erasures; unset: every unflagged one done.
    std::optional<MailCleaner::Removal> removal;
    // Filled before the failure is thrown, so refused sign-ins are recorded too.
    QStringList passwordsSeen;
    QList<MailAccount> accountsSeen;

    // Waits for an operation that is already past the gate; once this returns, none is inside
    // until release().
    void hold()
    {
        std::lock_guard lock(mutex);
        held = true;
    }
    void release()
    {
        {
            // Unlocked before the notification, so the woken threads do not run straight into a
            // taken mutex.
            std::lock_guard lock(mutex);
            held = false;
        }
        opened.notify_all();
    }

    // Defined below, where FakeMailCleaner is a complete type.
    app::MailModel::CleanerFactory factory(std::shared_ptr<const PasswordStore> passwords);
};

class FakeMailCleaner final : public MailCleaner {
public:
    // The base class is initialised before the members, so `passwords` is still intact when it is
    // handed on; only the last use moves it.
    FakeMailCleaner(FakeMailbox& box, std::shared_ptr<const PasswordStore> passwords, const MailAccount& account,
                    std::stop_token stop)
        : MailCleaner(account, passwords, nullptr, screenBatchSize, stop), m_box(box), m_passwords(std::move(passwords))
    {
    }

    QList<IMAPParser::Mailbox> verifyAndSave(const QString& password) override
    {
        std::unique_lock lock = pass();
        m_box.passwordsSeen.append(password);
        m_box.accountsSeen.append(account());
        fail();
        // Reached only without a failure: a refused password is seen by the box but never stored.
        m_passwords->setPassword(password, account());
        return m_box.folders;
    }
    QList<IMAPParser::Mailbox> mailboxes() override
    {
        std::unique_lock lock = pass();
        fail();
        return m_box.folders;
    }
    MailScanReport scan(const QStringList& mailboxes, const ProgressCallback& progress) override
    {
        std::unique_lock lock = pass();
        fail();
        // One report with the full count, made while the box is locked: a callback that calls
        // hold(), release() or another operation would deadlock.
        if (progress)
            progress({mailboxes.value(0), int(m_box.messages.size()), int(m_box.messages.size())});
        return MailScanReport(account(), mailboxes, m_box.messages, QDateTime::currentDateTimeUtc());
    }
    QString preview(const MailMessage&) override
    {
        std::unique_lock lock = pass();
        fail();
        return m_box.previewText;
    }
    MailScanReport scanTrash(const ProgressCallback&) override
    {
        std::unique_lock lock = pass();
        fail();
        return MailScanReport(account(), {QStringLiteral("Trash")}, m_box.trash, QDateTime::currentDateTimeUtc());
    }
    Removal moveToTrash(const QList<MailMessage>& messages) override { return remove(messages); }
    Removal deletePermanentlyFromTrash(const QList<MailMessage>& messages) override { return remove(messages); }

private:
    // Waits while the mailbox is held (or until stopped); returns its lock.
    std::unique_lock<std::mutex> pass()
    {
        std::unique_lock lock(m_box.mutex);
        // Wakes when the gate opens or a stop is requested, whichever comes first.
        m_box.opened.wait(lock, stopToken(), [this] { return !m_box.held; });
        // Also checked with the gate open, so a cleaner stopped beforehand throws without touching
        // the box.
        if (stopToken().stop_requested())
            throw MailError::cancelled();
        return lock;
    }
    void fail() const
    {
        if (m_box.failure)
            throw *m_box.failure;
    }
    // Serves both moves and erasures and leaves the box's lists as they are: a later scan finds
    // the same messages. Of three messages with one flagged, it reports two done, with their ids,
    // and one skipped.
    Removal remove(const QList<MailMessage>& messages)
    {
        std::unique_lock lock = pass();
        fail();
        if (m_box.removal)
            return *m_box.removal;
        Removal result;
        for (const MailMessage& message : messages) {
            if (message.isFlagged) {
                ++result.skippedFlagged;
            } else {
                ++result.done;
                result.doneIDs.insert(message.id());
            }
        }
        return result;
    }

    FakeMailbox& m_box;
    std::shared_ptr<const PasswordStore> m_passwords;
};

// The lambda keeps the box by pointer and shares the password store, so a password saved by one
// cleaner is there for the next.
inline app::MailModel::CleanerFactory FakeMailbox::factory(std::shared_ptr<const PasswordStore> passwords)
{
    return [this, passwords](const MailAccount& account, std::stop_token stop) {
        return std::make_unique<FakeMailCleaner>(*this, passwords, account, std::move(stop));
    };
}

// One scanned message.
inline MailMessage mail(quint32 uid, const QString& from, const QString& subject = {}, qint64 size = 1000,
                        bool flagged = false, const QString& mailbox = QStringLiteral("INBOX"))
{
    MailMessage message;
    message.uid = uid;
    message.mailbox = mailbox;
    message.from = MIME::address(from);
    message.subject = subject;
    message.sizeBytes = size;
    message.isFlagged = flagged;
    // Each UID gets its own second, higher ones being newer: UID 90 is dated 10:01:30.
    message.date = QDateTime(QDate(2024, 6, 3), QTime(10, 0), Qt::UTC).addSecs(uid);
    return message;
}

} // namespace velmora::test
