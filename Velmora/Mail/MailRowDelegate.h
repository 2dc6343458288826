#pragma once

#include "Design/ListRowDelegate.h"

#include <QUrl>

namespace velmora {
struct SenderGroup;
}

namespace velmora::app {

// Paints the rows of the mail lists (MailListModel): category rows (group
// check box, symbol, title, count and size), sender rows (group check box,
// name with the category capsule and "Kept", address, counts, "Unsubscribe"
// and the keep button), message rows (check box, star or unread dot, subject
// and sender, date, size and the preview button) and note rows. Clicks on a
// check box go through the list model; the preview and keep buttons call the
// screen model; "Unsubscribe" opens the sender's link with the desktop. A
// click elsewhere on a group row asks for it to be opened or closed.
class MailRowDelegate : public ListRowDelegate {
    Q_OBJECT
public:
    static constexpr int spacing = 8;
    static constexpr int checkSize = 16;
    static constexpr int markerSize = 14;
    static constexpr int dotSize = 7;
    static constexpr int symbolSlot = 20;
    static constexpr int sizeSlot = 64;
    static constexpr int buttonSize = 20;
    static constexpr int categoryHeight = 34;
    static constexpr int senderHeight = 44;
    static constexpr int messageHeight = 40;
    static constexpr int noteHeight = 24;

    // The parts of a row a click can hit.
    enum class Part { none, check, preview, unsubscribe, keep };

    using ListRowDelegate::ListRowDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Which part of the row drawn in `rect` lies under `point`.
    static Part partAt(const QModelIndex& index, const QRect& rect, const QPoint& point);
    // Where a part of the row drawn in `rect` lies (empty when it has none).
    static QRect partRect(const QModelIndex& index, const QRect& rect, Part part);
    // Whether an unsubscribe link may be opened: web and mail links only.
    static bool mayOpen(const QUrl& link);
    // Opens an unsubscribe link with the desktop, checking it again first.
    static bool openUnsubscribe(const QUrl& link);
    // The help text of the Unsubscribe button: the link's host, else all of it.
    static QString unsubscribeHelp(const QUrl& link);
    // The second line of a sender row: the address, or nothing when the
    // sender has no display name and the first line shows the address.
    static QString senderDetail(const SenderGroup& group);
    // A message's date as day, short month name and year in the interface
    // language.
    static QString shortDate(const QDateTime& date);
    // The same date followed by the time in the interface language's short
    // style ("5 Dec 2026, 2:55 PM"): the preview's date, in the list's style.
    static QString dateWithTime(const QDateTime& date);

signals:
    // A click on a group row away from its controls.
    void toggleRequested(const QModelIndex& index);

protected:
    void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool clickRow(QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const QPoint& point) override;
    std::optional<QString> helpAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                  const QPoint& point) const override;
};

} // namespace velmora::app
