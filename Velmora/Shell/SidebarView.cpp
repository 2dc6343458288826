/*
 * Builds the sidebar as a two-level tree, section headers above tool rows, and paints both kinds
 * through its own delegate. What a row stands for is kept in item data roles, which painting,
 * lookup and selection read back. Selecting a row passes its item to the application model, and
 * the model's selectionChanged signal comes back through followSelection(), which blocks the
 * list's signals so that the two do not trigger each other. The width helpers use the same title
 * rectangle as the painting, so measured and drawn titles agree.
 */
#include "Shell/SidebarView.h"

#include "AppModel/AppModel.h"
#include "Design/Brand.h"
#include "Design/FeatureIcon.h"
#include "Design/RowPainting.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace velmora::app {

namespace {

// Tool rows carry itemRole; headers carry keyRole and foldableRole instead. itemOf() relies on the
// missing itemRole to tell a header from a tool.
enum Role { itemRole = Qt::UserRole + 1, keyRole, foldableRole };

constexpr int rowVerticalMargin = 2;
constexpr int rowSpacing = 6;

// Where a tool row's title goes in the row's rectangle: after the icon, up to
// the row's inner edge.
QRect titleRect(const QRect& row)
{
    // For a row at x 0 that is 200 wide, the inset area runs from 6 to 193, the icon ends at 35,
    // and the title starts at 44 with a width of 148. A row thus spends 52 pixels beside its
    // title, whatever its width.
    const QRect area = row.adjusted(6, 0, -6, 0);
    const int iconRight = area.left() + 8 + SidebarView::iconSize - 1;
    return {iconRight + 1 + rowSpacing + 2, area.top(), area.right() - iconRight - rowSpacing - 4, area.height()};
}

// Draws section headers as small secondary headings (with a fold chevron
// where the section folds) and tool rows with a rounded highlight.
class SidebarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // An index without a parent is a section header; paint() makes the same distinction.
        if (!index.parent().isValid())
            return {option.rect.width(), QFontMetrics(font(TextStyle::caption)).height() + 14};
        // 22 for the icon plus 2 * 2 and 6 gives rows 32 pixels high.
        return {option.rect.width(), SidebarView::iconSize + 2 * rowVerticalMargin + 6};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The view uses one painter for many rows, so the font, pen, brush and render hint set
        // here must be undone on both ways out, the early return for headers included.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPalette& palette = option.palette;
        const QRect area = option.rect.adjusted(6, 0, -6, 0);
        if (!index.parent().isValid()) {
            QFont heading = font(TextStyle::caption, QFont::DemiBold);
            painter->setFont(heading);
            painter->setPen(palette.color(QPalette::PlaceholderText));
            const QRect text = area.adjusted(6, 4, -6, 0);
            painter->drawText(text, Qt::AlignLeading | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
            if (index.data(foldableRole).toBool()) {
                // The view sets State_Open for an expanded item, so the chevron follows the fold
                // state without any data of its own.
                const bool open = option.state & QStyle::State_Open;
                const QRectF chevron(text.right() - 10, text.center().y() - 4, 9, 9);
                SymbolIcon::paint(*painter, chevron,
                                  open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                  palette.color(QPalette::PlaceholderText));
            }
            painter->restore();
            return;
        }

        const bool selected = option.state & QStyle::State_Selected;
        // Selection is tested before hovering, so a selected row under the mouse keeps its
        // selection tint and gets no second layer.
        if (selected) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(withOpacity(palette.color(QPalette::Highlight), 0.22));
            // One pixel is left free above and below, which keeps the highlights of neighbouring
            // rows two pixels apart.
            painter->drawRoundedRect(QRectF(area).adjusted(0, 1, 0, -1), 6, 6);
        } else if (option.state & QStyle::State_MouseOver) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(withOpacity(palette.color(QPalette::WindowText), 0.05));
            painter->drawRoundedRect(QRectF(area).adjusted(0, 1, 0, -1), 6, 6);
        }
        // In a 32 pixel row starting at 0, center().y() rounds down to 15, so the icon covers 5 to
        // 26 and leaves five pixels on each side. Without the + 1 it would sit one pixel too high.
        const QRect icon(area.left() + 8, area.center().y() - SidebarView::iconSize / 2 + 1, SidebarView::iconSize,
                         SidebarView::iconSize);
        FeatureIcon::paint(*painter, QRectF(icon), featureOf(SidebarItem(index.data(itemRole).toInt())));
        painter->setFont(font(TextStyle::body));
        painter->setPen(palette.color(QPalette::WindowText));
        const QRect text = titleRect(option.rect);
        // Elided to the width of the rectangle it is drawn in, so a long title ends in an ellipsis
        // instead of being clipped.
        painter->drawText(text, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                            text.width()));
        painter->restore();
    }
};

std::optional<SidebarItem> itemOf(const QTreeWidgetItem* row)
{
    // Both a null row and a header yield no item, so callers need no check of their own.
    if (!row)
        return std::nullopt;
    const QVariant value = row->data(0, itemRole);
    if (!value.isValid())
        return std::nullopt;
    return SidebarItem(value.toInt());
}

} // namespace

SidebarView::SidebarView(AppModel& model, QSettings& defaults, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_defaults(defaults)
    , m_list(new QTreeWidget(this))
    , m_settingsButton(new QToolButton(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false); // only "Advanced" folds, by its own header
    // Without indentation, tool rows start at the left edge of the viewport. elidedTitles()
    // depends on this when it takes the viewport's width as the row's width.
    m_list->setIndentation(0);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setItemDelegate(new SidebarDelegate(m_list));
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFocusPolicy(Qt::StrongFocus);
    QPalette listPalette = m_list->palette();
    // The list draws its background with Base, so giving that the Window colour blends it into the
    // column around it.
    listPalette.setColor(QPalette::Base, listPalette.color(QPalette::Window));
    m_list->setPalette(listPalette);
    column->addWidget(m_list, 1);

    using S = SidebarItem;
    addSection("Tools", {S::organizer, S::cleaner, S::uninstaller, S::mail, S::startup, S::browsers}, false);
    addSection("Health", {S::insights, S::stats, S::diskHealth, S::network, S::alerts, S::report}, false);
    addSection("Advanced", {S::activity, S::diagnostics}, true);
    // Must come after addSection(), which sets m_advanced and leaves each section expanded. An
    // absent key reads as false, so the section starts folded.
    m_advanced->setExpanded(m_defaults.value(QString::fromLatin1(showAdvancedKey)).toBool());

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(10, 10, 10, 10);
    m_settingsButton->setText(L("Settings"));
    m_settingsButton->setToolTip(L("Open Settings (Ctrl+,)"));
    m_settingsButton->setIcon(SymbolIcon::icon(QStringLiteral("gearshape"), palette().color(QPalette::WindowText)));
    m_settingsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_settingsButton->setAutoRaise(true);
    bottom->addWidget(m_settingsButton);
    bottom->addStretch(1);
    column->addLayout(bottom);

    connect(m_settingsButton, &QToolButton::clicked, this, &SidebarView::settingsRequested);
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // Headers cannot be selected, so folding needs this click handler beside the selection
        // signal. Clicks on other items do nothing here.
        if (item == m_advanced)
            setShowAdvanced(!m_advanced->isExpanded());
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &SidebarView::rowActivated);
    connect(&m_model, &AppModel::selectionChanged, this, &SidebarView::followSelection);
    // The signal reports later changes only, so the selection the model already has is taken over
    // once by hand.
    followSelection();
}

void SidebarView::addSection(const char* key, const QList<SidebarItem>& rows, bool foldable)
{
    auto* header = new QTreeWidgetItem(m_list);
    header->setText(0, L(key));
    // The key is stored beside the translated text so that section() finds a header in any
    // interface language.
    header->setData(0, keyRole, QString::fromLatin1(key));
    header->setData(0, foldableRole, foldable);
    // Headers stay enabled: a disabled item disables its rows too.
    header->setFlags(Qt::ItemIsEnabled);
    for (SidebarItem item : rows) {
        auto* row = new QTreeWidgetItem(header);
        row->setText(0, title(featureOf(item)));
        row->setToolTip(0, subtitle(featureOf(item)));
        // Stored as an int, which itemOf() and the delegate turn back into a SidebarItem.
        row->setData(0, itemRole, int(item));
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    header->setExpanded(true);
    // showAdvanced(), setShowAdvanced() and the constructor use m_advanced without a null check,
    // so one section has to be added as foldable. With several, the last would win.
    if (foldable)
        m_advanced = header;
}

bool SidebarView::showAdvanced() const
{
    return m_advanced->isExpanded();
}

void SidebarView::setShowAdvanced(bool show)
{
    m_advanced->setExpanded(show);
    m_defaults.setValue(QString::fromLatin1(showAdvancedKey), show);
    // Writes the state out at once instead of leaving it to a later automatic save.
    m_defaults.sync();
}

std::optional<SidebarItem> SidebarView::highlighted() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // The list is in single-selection mode, so the first entry is the whole selection.
    return selected.isEmpty() ? std::nullopt : itemOf(selected.first());
}

QTreeWidgetItem* SidebarView::row(SidebarItem item) const
{
    for (int s = 0; s < m_list->topLevelItemCount(); ++s) {
        QTreeWidgetItem* header = m_list->topLevelItem(s);
        for (int r = 0; r < header->childCount(); ++r) {
            // Searches the tree itself, so rows inside a folded section are found as well.
            if (itemOf(header->child(r)) == item)
                return header->child(r);
        }
    }
    return nullptr;
}

QTreeWidgetItem* SidebarView::section(const QString& key) const
{
    for (int s = 0; s < m_list->topLevelItemCount(); ++s) {
        if (m_list->topLevelItem(s)->data(0, keyRole).toString() == key)
            return m_list->topLevelItem(s);
    }
    return nullptr;
}

QStringList SidebarView::elidedTitles() const
{
    // Qualified because plain font() inside a widget's member would find QWidget::font().
    const QFont body = app::font(TextStyle::body);
    const int rowWidth = m_list->viewport()->width();
    QStringList elided;
    for (int s = 0; s < m_list->topLevelItemCount(); ++s) {
        const QTreeWidgetItem* header = m_list->topLevelItem(s);
        for (int r = 0; r < header->childCount(); ++r) {
            const QString text = header->child(r)->text(0);
            // Only the rectangle's width matters here, hence the height of 1. A title exactly as
            // wide as its space counts as whole.
            if (RowPainting::textWidth(text, body) > titleRect(QRect(0, 0, rowWidth, 1)).width())
                elided.append(text);
        }
    }
    return elided;
}

int SidebarView::widthForTitles() const
{
    const QFont body = app::font(TextStyle::body);
    int widest = 0;
    for (int s = 0; s < m_list->topLevelItemCount(); ++s) {
        const QTreeWidgetItem* header = m_list->topLevelItem(s);
        for (int r = 0; r < header->childCount(); ++r)
            widest = std::max(widest, RowPainting::textWidth(header->child(r)->text(0), body));
    }
    // What a row keeps beside its title, and the list's own frame.
    const int rowWidth = 1000;
    // The 1000 cancels out: the title rectangle of such a row is 948 wide, which leaves 52 for
    // everything else. A widest title of 120 pixels therefore needs 172 plus the frame.
    return widest + rowWidth - titleRect(QRect(0, 0, rowWidth, 1)).width() + 2 * m_list->frameWidth();
}

void SidebarView::followSelection()
{
    const std::optional<SidebarItem> selection = m_model.selection();
    // With no selection, or an item without a row, the target stays null and the list ends up with
    // nothing highlighted.
    QTreeWidgetItem* target = selection ? row(*selection) : nullptr;
    // Clearing and selecting would otherwise emit itemSelectionChanged and send the model's own
    // change back to it through rowActivated().
    const QSignalBlocker blocker(m_list);
    m_list->clearSelection();
    if (target) {
        target->setSelected(true);
        // NoUpdate moves the current item without touching the selection, so keyboard navigation
        // continues from the highlighted row.
        m_list->setCurrentItem(target, 0, QItemSelectionModel::NoUpdate);
    }
    m_list->viewport()->update();
}

void SidebarView::rowActivated()
{
    const std::optional<SidebarItem> item = highlighted();
    // An emptied selection is not passed on, so the model keeps its item when the list merely
    // loses its highlight.
    if (item)
        m_model.setSelection(item);
}

} // namespace velmora::app
