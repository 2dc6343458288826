/*
 * The constructor copies the model's selection into plain rows, junk first, and builds the whole
 * dialog from that copy. The title, the byte total and the move button cover the full selection,
 * while the list holds at most rowCap rows. Later changes in the model don't reach an open dialog.
 * Confirming hands nothing back: the model's removeSelected() reads its own selection again at
 * that moment.
 */
#include "Cleaner/CleanerConfirmSheet.h"

#include "Cleaner/CleanerModel.h"
#include "Design/Brand.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

struct SheetRow {
    QString path;
    bool isDirectory = false;
    qint64 size = 0;
};

// The listed rows: path (with its symbol) and size.
class SheetRows : public QAbstractTableModel {
public:
    SheetRows(QList<SheetRow> rows, QObject* parent) : QAbstractTableModel(parent), m_rows(std::move(rows)) {}

    // Rows have no children, so a valid parent gets zero here and in columnCount(); otherwise the
    // tree view would find the whole list again under each row.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The row is used unchecked, so the index must be a valid one of this model, as the view's
        // are.
        const SheetRow& row = m_rows[index.row()];
        if (index.column() == 0) {
            if (role == Qt::DisplayRole)
                return DirectoryAuthorizer::abbreviateTilde(row.path);
            // The visible path is abbreviated and may be cut in the middle, so the tip gives it in
            // full.
            if (role == Qt::ToolTipRole)
                return row.path;
            if (role == Qt::DecorationRole)
                return SymbolIcon::icon(row.isDirectory ? QStringLiteral("folder") : QStringLiteral("doc"),
                                        QColor(0x8e, 0x8e, 0x93));
            return {};
        }
        if (role == Qt::DisplayRole)
            return formatFileBytes(row.size);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }

private:
    QList<SheetRow> m_rows;
};

} // namespace

CleanerConfirmSheet::CleanerConfirmSheet(CleanerModel& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setFixedSize(sheetWidth, sheetHeight);
    setWindowTitle(L("Review & Clean…"));

    QList<SheetRow> rows;
    // Junk is always listed with the folder symbol; only temporary items carry a directory flag
    // here.
    for (const JunkItem& item : model.selectedJunk())
        rows.append({item.path, true, item.sizeBytes});
    for (const TempFileItem& item : model.selectedItems())
        rows.append({item.path, item.isDirectory, item.sizeBytes});
    // Counted before the cut below, so the title and the last line speak of the whole selection:
    // with 2500 items, 2000 are listed and the line reports 500 more.
    const qint64 total = rows.size();
    const qint64 bytes = model.selectedBytes();
    if (rows.size() > rowCap)
        rows.resize(rowCap);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    m_title = plainLabel(Ln("Move %@ item(s) to the Trash?", total, {total}), TextStyle::title2, this, QFont::DemiBold);
    column->addWidget(m_title);
    column->addWidget(secondaryText(L("This frees %@ once you empty the Trash. Each item is checked again first; "
                                      "anything that changed since the scan is skipped.",
                                      {unbroken(formatFileBytes(bytes))}),
                                    TextStyle::body, this));

    m_list = new QTreeView(this);
    // The view doesn't take ownership of its model, so the list is made its parent. The rows are
    // moved away here; code further down must use the total instead.
    m_list->setModel(new SheetRows(std::move(rows), m_list));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderHidden(true);
    // Lets the view measure one row instead of up to 2000.
    m_list->setUniformRowHeights(true);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setMinimumHeight(260);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    column->addWidget(m_list, 1);

    m_more = secondaryText(L("…and %@ more", {total - rowCap}), TextStyle::caption, this);
    // At or below the cap the number in the text is zero or negative, so the label must stay
    // hidden then.
    m_more->setVisible(total > rowCap);
    column->addWidget(m_more);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(L("Cancel"), this);
    m_move = new QPushButton(L("Move to Trash (%@)", {formatFileBytes(bytes)}), this);
    // Dialog buttons become automatic defaults unless told otherwise. Turning this off for both
    // keeps Return from starting the removal by accident.
    m_move->setDefault(false);
    m_move->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    QPalette destructive = m_move->palette();
    destructive.setColor(QPalette::Button, SystemColor::red());
    destructive.setColor(QPalette::ButtonText, Qt::white);
    m_move->setPalette(destructive);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_move);
    column->addLayout(buttons);

    // Escape rejects the dialog, which is the same as "Cancel".
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_move, &QPushButton::clicked, this, [this] {
        // The dialog closes first; the removal then starts and runs in the background.
        accept();
        m_model.removeSelected();
    });
}

QString CleanerConfirmSheet::title() const
{
    return m_title->text();
}

} // namespace velmora::app
