#pragma once

#include "Design/ListRowDelegate.h"
#include "Organizer/CleanupConfidence.h"

namespace velmora::app {

// Paints the rows of the Organizer's list tabs (OrganizerListModel): group
// headers with title, confidence badge, count and size and, for candidates
// and junk, the "Select group" and "Clear" links; item rows with check box,
// texts, size and the row's buttons (preview, Trash, show in the file
// manager, as the tab has them). Clicks on the check box, the links and the
// buttons act through the list model or the signals; a disabled Trash
// button ignores clicks. Nothing here is a widget per row.
class OrganizerRowDelegate : public ListRowDelegate {
    Q_OBJECT
public:
    enum class Button { preview, trash, reveal };
    enum class Link { selectGroup, clear };

    static constexpr int margin = 12;
    static constexpr int spacing = 8;
    static constexpr int checkSize = 16;
    static constexpr int buttonSize = 22;
    static constexpr int sizeColumnWidth = 80;
    static constexpr int moveRowHeight = 34;
    static constexpr int detailRowHeight = 66;
    // The room above the first and below the last line of a detail row.
    static constexpr int detailTop = 6;
    static constexpr int detailBottom = 4;
    static constexpr int headerBandHeight = 38;

    using ListRowDelegate::ListRowDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The height of a row of a clean-up list: at least detailRowHeight, more
    // when the fonts need it.
    static int detailHeight();
    // Where the parts of a row lie (for painting, clicks and tests).
    static QRect checkRect(const QRect& row);
    static QRect buttonRect(const QRect& row, const QList<Button>& buttons, Button button);
    static QRect linkRect(const QRect& row, Link link);
    // The part of a header row that is drawn on.
    static QRect headerBand(const QRect& row);
    // The buttons of an item row of `index`'s list, left to right.
    static QList<Button> buttons(const QModelIndex& index);

    // A confidence's badge colour: low gray, medium orange, high green.
    static QColor confidenceColor(CleanupConfidence confidence);

signals:
    void previewRequested(int row);
    void trashRequested(int row);
    void revealRequested(const QString& path);

protected:
    void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool clickRow(QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const QPoint& point) override;
    std::optional<QString> helpAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                  const QPoint& point) const override;
};

} // namespace velmora::app
