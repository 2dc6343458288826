/*
 * Turns the model's report or Trash into rows for a tree view. reload copies the data for the
 * current mode into m_groups for the two tree modes or m_messages for the flat ones, and the row
 * methods read only those copies until the next reload. Check states are not stored: they are
 * asked from MailModel, and a click is passed on to it. An index carries its parent's row in its
 * internal id, and rowKind combines that with the mode to tell what a row is.
 */
#include "Mail/MailListModel.h"

#include "Mail/MailModel.h"
#include "Mail/MailScanReport.h"
#include "Store/Localization.h"

namespace velmora::app {

namespace {

// Child rows carry their parent's row + 1; top-level rows carry 0.
constexpr quintptr topLevel = 0;

} // namespace

MailListModel::MailListModel(MailModel& model, Mode mode, QObject* parent)
    : QAbstractItemModel(parent), m_model(model), m_mode(mode)
{
    reload();
}

// Setting the same mode again does nothing, which spares the view a reset and keeps its open rows.
void MailListModel::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    reload();
}

// Gives the rows of a flat mode. The old and Trash lists are cut to their caps, and mid returns
// the whole list when it is shorter; the large list is not cut here.
QList<MailMessage> MailListModel::flatMessages() const
{
    switch (m_mode) {
    case Mode::large:
        return m_model.report() ? m_model.report()->largeMessages(MailScanReport::largeMessageBytes) : QList<MailMessage>();
    case Mode::old: {
        if (!m_model.report())
            return {};
        QList<MailMessage> old =
            m_model.report()->oldMessages(MailScanReport::oldMessageDays, QDateTime::currentDateTimeUtc());
        return old.mid(0, oldListCap);
    }
    case Mode::trash:
        return m_model.trashMessages().mid(0, trashListCap);
    // Reached when a tree mode has no report yet, so such a list is simply empty.
    default:
        return {};
    }
}

// Rebuilds the rows between the two reset calls, as views must not use old indexes afterwards.
// Pointers from message, groupMessages and sender point into these lists and end here as well.
void MailListModel::reload()
{
    beginResetModel();
    m_groups.clear();
    m_messages.clear();
    m_hiddenSenders = 0;
    const auto& report = m_model.report();
    if (m_mode == Mode::categories && report) {
        for (MailCategory category : allCases<MailCategory>()) {
            const QList<MailMessage>& messages = report->messages(category);
            // Empty categories get no row, so a row number does not tell the category; the group
            // has to be asked.
            if (messages.isEmpty())
                continue;
            Group group;
            group.kind = RowKind::category;
            group.category = category;
            group.messages = messages;
            // The group keeps its whole message list and only limits the rows shown. With 1200
            // messages it has 1000 message rows and a note, 1001 in all; with exactly 1000 there
            // is no note.
            group.listed = std::min(messages.size(), categoryRowCap);
            group.hasNote = messages.size() > categoryRowCap;
            m_groups.append(std::move(group));
        }
    } else if (m_mode == Mode::senders && report) {
        const QList<SenderGroup>& senders = report->senders();
        for (qsizetype i = 0; i < std::min(senders.size(), senderListCap); ++i) {
            Group group;
            group.kind = RowKind::sender;
            group.sender = senders[i];
            group.category = senders[i].category();
            group.messages = senders[i].messages;
            // A sender is cut without a note row: with 800 messages it shows 500, but its check
            // box still acts on the 800.
            group.listed = std::min(group.messages.size(), senderRowCap);
            m_groups.append(std::move(group));
        }
        // With 350 senders, 300 become groups and 50 are counted here, which adds one note row at
        // the top level.
        m_hiddenSenders = std::max<qsizetype>(0, senders.size() - senderListCap);
    } else {
        m_messages = flatMessages();
    }
    endResetModel();
}

// One dataChanged signal can only cover rows under the same parent, so the top level is announced
// first and then the children of each group. An empty list returns early because it has no valid
// first and last index.
void MailListModel::refreshStates()
{
    const int top = rowCount();
    if (top == 0)
        return;
    emit dataChanged(index(0, 0), index(top - 1, 0));
    for (int row = 0; row < m_groups.size(); ++row) {
        const QModelIndex parentIndex = index(row, 0);
        const int children = rowCount(parentIndex);
        if (children > 0)
            emit dataChanged(index(0, 0, parentIndex), index(children - 1, 0, parentIndex));
    }
}

// Gives an invalid index for a position outside the rows. A child stores its parent's row plus 1:
// row 4 under group 2 carries 3, which leaves 0 free to mark the top level.
QModelIndex MailListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, 0, topLevel);
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

// Undoes the step made in index: an id of 3 leads back to the top-level row 2.
QModelIndex MailListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == topLevel)
        return {};
    return createIndex(int(child.internalId() - 1), 0, topLevel);
}

int MailListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) {
        if (m_mode == Mode::categories)
            return int(m_groups.size());
        if (m_mode == Mode::senders)
            return int(m_groups.size()) + (m_hiddenSenders > 0 ? 1 : 0);
        return int(m_messages.size());
    }
    // Message rows have no children. The second test covers the note below the senders, whose row
    // equals the number of groups, and the flat modes, which have no groups.
    if (parent.internalId() != topLevel || parent.row() >= m_groups.size())
        return 0;
    const Group& group = m_groups[parent.row()];
    return int(group.listed + (group.hasNote ? 1 : 0));
}

int MailListModel::columnCount(const QModelIndex&) const { return 1; }

// Gives the row's own group for a group row and the parent's group for a child. It is null in the
// flat modes and for the note that ends the sender list.
const MailListModel::Group* MailListModel::groupOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    const int row = index.internalId() == topLevel ? index.row() : int(index.internalId() - 1);
    if ((m_mode != Mode::categories && m_mode != Mode::senders) || row >= m_groups.size())
        return nullptr;
    return &m_groups[row];
}

// In a tree mode, a top-level row without a group is the senders' note. Among the children, the
// row just past the listed messages is the note: with 1000 listed, row 999 is a message and row
// 1000 is not. The index must come from the current rows.
MailListModel::RowKind MailListModel::rowKind(const QModelIndex& index) const
{
    if (m_mode != Mode::categories && m_mode != Mode::senders)
        return RowKind::message;
    const Group* group = groupOf(index);
    if (index.internalId() == topLevel)
        return group ? group->kind : RowKind::note;
    return index.row() < group->listed ? RowKind::message : RowKind::note;
}

const MailMessage* MailListModel::message(const QModelIndex& index) const
{
    if (!index.isValid() || rowKind(index) != RowKind::message)
        return nullptr;
    if (index.internalId() == topLevel)
        return &m_messages[index.row()];
    return &groupOf(index)->messages[index.row()];
}

// Returns the whole group, including messages cut from the list, and this is what makes a group's
// check box act on them too.
const QList<MailMessage>* MailListModel::groupMessages(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() != topLevel)
        return nullptr;
    const Group* group = groupOf(index);
    return group ? &group->messages : nullptr;
}

// Children answer with their group's category. For a row without a group, personal is only a
// fallback and says nothing about the message.
MailCategory MailListModel::category(const QModelIndex& index) const
{
    const Group* group = groupOf(index);
    return group ? group->category : MailCategory::personal;
}

const SenderGroup* MailListModel::sender(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() != topLevel || rowKind(index) != RowKind::sender)
        return nullptr;
    return &groupOf(index)->sender;
}

QString MailListModel::groupKey(const QModelIndex& index) const
{
    switch (rowKind(index)) {
    case RowKind::category: return toRaw(groupOf(index)->category);
    case RowKind::sender: return groupOf(index)->sender.email;
    default: return {};
    }
}

// Searches the groups of the current mode, so in a flat mode the result is invalid.
QModelIndex MailListModel::groupIndex(const QString& key) const
{
    for (int row = 0; row < m_groups.size(); ++row) {
        const QModelIndex candidate = index(row, 0);
        if (groupKey(candidate) == key)
            return candidate;
    }
    return {};
}

QString MailListModel::noteText(const QModelIndex& index) const
{
    if (index.internalId() == topLevel)
        return L("…and %@ more senders with fewer e-mails", {m_hiddenSenders});
    // Only categories have a note among their children. The 1000 is written into the text and has
    // to change together with categoryRowCap.
    return L("Showing the first 1000 of %@. Use Senders to act on the rest.", {groupOf(index)->messages.size()});
}

// Flagged messages in the Trash cannot be ticked. Elsewhere the model decides through canDelete.
bool MailListModel::isCheckable(const MailMessage& message) const
{
    return m_mode == Mode::trash ? !message.isFlagged : m_model.canDelete(message);
}

// An empty group state means a mixed one and shows as partly checked. The Trash is flat, so it
// never takes the group path and reads its own selection below.
Qt::CheckState MailListModel::checkState(const QModelIndex& index) const
{
    if (const QList<MailMessage>* messages = groupMessages(index)) {
        const std::optional<bool> state = m_model.groupState(*messages);
        if (!state)
            return Qt::PartiallyChecked;
        return *state ? Qt::Checked : Qt::Unchecked;
    }
    const MailMessage* one = message(index);
    const QSet<QString>& chosen = m_mode == Mode::trash ? m_model.trashSelected() : m_model.selected();
    return one && chosen.contains(one->id()) ? Qt::Checked : Qt::Unchecked;
}

QVariant MailListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const RowKind kind = rowKind(index);
    // A note returns no value at all, so that it gets no check box; Unchecked would draw an empty
    // one.
    if (role == Qt::CheckStateRole)
        return kind == RowKind::note ? QVariant() : QVariant(checkState(index));
    if (role != Qt::DisplayRole)
        return {};
    switch (kind) {
    case RowKind::category: return title(groupOf(index)->category);
    case RowKind::sender: return groupOf(index)->sender.name;
    case RowKind::note: return noteText(index);
    case RowKind::message: {
        const QString& subject = message(index)->subject;
        return subject.isEmpty() ? L("(no subject)") : subject;
    }
    }
    return {};
}

// Passes the click to MailModel and emits no dataChanged itself. MailCleanupView calls
// refreshStates when the model reports the new selection. Any value other than Checked clears the
// selection of the row.
bool MailListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    const bool on = value.value<Qt::CheckState>() == Qt::Checked;
    if (const QList<MailMessage>* messages = groupMessages(index)) {
        m_model.setSelected(*messages, on);
        return true;
    }
    if (const MailMessage* one = message(index)) {
        const QList<MailMessage> single{*one};
        if (m_mode == Mode::trash)
            m_model.setTrashSelected(single, on);
        else
            m_model.setSelected(single, on);
        return true;
    }
    return false;
}

// A group can be ticked as soon as one of its messages may be deleted, listed or not. Rows are
// enabled but not selectable, as choosing is done with the check boxes.
Qt::ItemFlags MailListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    bool checkable = false;
    if (const QList<MailMessage>* messages = groupMessages(index))
        checkable = std::any_of(messages->cbegin(), messages->cend(), [&](const MailMessage& m) { return m_model.canDelete(m); });
    else if (const MailMessage* one = message(index))
        checkable = isCheckable(*one);
    return Qt::ItemIsEnabled | (checkable ? Qt::ItemIsUserCheckable : Qt::NoItemFlags);
}

} // namespace velmora::app
