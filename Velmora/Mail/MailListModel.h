#pragma once

#include "Mail/MailCategory.h"
#include "Mail/MailMessage.h"
#include "Mail/SenderGroup.h"

#include <QAbstractItemModel>
#include <QDateTime>

namespace velmora::app {

class MailModel;

// One list of the mail clean-up page as an item model: the categories or
// the senders as a tree (a group row, then its messages), the large or old
// messages, or the Trash, as flat lists. Long lists are cut: a category lists
// its first categoryRowCap messages and then one note row, a sender its first
// senderRowCap messages, the sender list its first senderListCap groups and
// one note row, the old list oldListCap rows and the Trash trashListCap rows.
// A group row's check state and its click act on all of its messages, listed
// or not. Follows the screen model (check states at every selection or
// kept-sender change, rows at every new report); main thread.
class MailListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class Mode { categories, senders, large, old, trash };
    enum class RowKind { category, sender, message, note };

    static constexpr qsizetype categoryRowCap = 1000;
    static constexpr qsizetype senderRowCap = 500;
    static constexpr qsizetype senderListCap = 300;
    static constexpr qsizetype oldListCap = 2000;
    static constexpr qsizetype trashListCap = 5000;

    MailListModel(MailModel& model, Mode mode, QObject* parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    MailModel& mailModel() const { return m_model; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    RowKind rowKind(const QModelIndex& index) const;
    // The message of a message row; null otherwise.
    const MailMessage* message(const QModelIndex& index) const;
    // All messages of a group row (category or sender); null otherwise.
    const QList<MailMessage>* groupMessages(const QModelIndex& index) const;
    MailCategory category(const QModelIndex& index) const;
    // The sender of a sender row; null otherwise.
    const SenderGroup* sender(const QModelIndex& index) const;
    // The identity of a group row (category raw value or sender address),
    // kept across reloads so that open rows stay open.
    QString groupKey(const QModelIndex& index) const;
    QModelIndex groupIndex(const QString& key) const;

    // Whether a message row's check box may change.
    bool isCheckable(const MailMessage& message) const;

    // Reads the lists again from the screen model's report.
    void reload();
    // Announces new check states and kept marks for every row.
    void refreshStates();

private:
    struct Group {
        RowKind kind = RowKind::category;
        MailCategory category = MailCategory::personal;
        SenderGroup sender;
        QList<MailMessage> messages;
        qsizetype listed = 0;
        bool hasNote = false;
    };

    QList<MailMessage> flatMessages() const;
    QString noteText(const QModelIndex& index) const;
    const Group* groupOf(const QModelIndex& index) const;
    Qt::CheckState checkState(const QModelIndex& index) const;

    MailModel& m_model;
    Mode m_mode;
    QList<Group> m_groups;
    // Rows of the flat modes; also the sender list's groups beyond the cap.
    QList<MailMessage> m_messages;
    qsizetype m_hiddenSenders = 0;
};

} // namespace velmora::app
