/*
 * Shows a tree of sizes as a treemap with a side list and lets the user walk into folders and back
 * along the crumbs. The view holds the tree and the path of opened nodes; the canvas and the list
 * refer back to the view and read its current node when they paint. Clicks in either end in
 * activate(), which previews a file or adds a folder to the path. Each change of the path is
 * followed by refresh(), which rebuilds tiles, crumbs and texts and drops the hover, since that
 * belonged to the old tiles.
 */
#include "Organizer/DiskMapView.h"

#include "Design/Brand.h"
#include "Design/RowPainting.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Files/DiskMap.h"
#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/Localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::app {

namespace {

using RowPainting::numeric;

// The painted treemap of the view's current node.
class DiskMapCanvas : public QWidget {
public:
    // Keeps a reference to the view, which therefore has to outlive the canvas.
    explicit DiskMapCanvas(DiskMapView& view, QWidget* parent) : QWidget(parent), m_view(view)
    {
        // Without tracking, move events arrive only while a button is held, and there would be no
        // hover.
        setMouseTracking(true);
        setMinimumHeight(DiskMapView::minimumMapHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    // Computed from the present size on each call, so painting and hit testing agree after a
    // resize without a cache to update. Rectangle i is taken to belong to tile i.
    QList<QRectF> rects() const
    {
        QList<double> values;
        for (const SizeNode& tile : m_view.tiles())
            values.append(double(tile.sizeBytes));
        return DiskMap::squarify(values, QRectF(0, 0, width(), height()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(palette().color(QPalette::PlaceholderText), 0.06));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        const QList<QRectF> tileRects = rects();
        const QList<SizeNode>& tiles = m_view.tiles();
        QFont name = velmora::app::font(TextStyle::caption, QFont::DemiBold);
        QFont size = velmora::app::font(TextStyle::caption);
        size.setPointSizeF(size.pointSizeF() * 0.9);
        // Stops at the shorter of the two lists, so a layout with fewer rectangles than tiles is
        // not read past its end.
        for (qsizetype i = 0; i < tiles.size() && i < tileRects.size(); ++i) {
            const SizeNode& tile = tiles[i];
            const QRectF& rect = tileRects[i];
            // One point less each way leaves a gap between tiles.
            const QRectF shown(rect.topLeft(), QSizeF(std::max(0.0, rect.width() - 1), std::max(0.0, rect.height() - 1)));
            // The hue shows the file type and the opacity the sort of tile: folders are strongest,
            // files weaker and the remainder faintest.
            const double opacity = DiskMap::isRemainder(tile) ? 0.25 : tile.isFile ? 0.55 : 0.8;
            QPainterPath shape;
            shape.addRoundedRect(shown, 3, 3);
            painter.fillPath(shape, withOpacity(DiskMapView::mapColor(tile.category), opacity));
            painter.strokePath(shape, QPen(withOpacity(Qt::black, 0.25), 1));
            // Tiles too small for a label stay plain. The test uses the full rectangle; the text
            // itself gets less room, 91 points in a tile 100 wide, after the gap of 1 and the
            // inset of 4 on each side.
            if (rect.width() > DiskMapView::labelMinimumWidth && rect.height() > DiskMapView::labelMinimumHeight) {
                const QRectF inner = shown.adjusted(4, 4, -4, -4);
                const QFontMetricsF nameMetrics(name);
                const QString title = nameMetrics.elidedText(tile.name, Qt::ElideRight, inner.width());
                const QString bytes = formatFileBytes(tile.sizeBytes);
                // The dark copy, half a point down and to the right, has to be drawn first; in the
                // other order it would lie over the white text.
                for (const bool shadow : {true, false}) {
                    const QPointF offset = shadow ? QPointF(0.5, 0.5) : QPointF();
                    painter.setPen(shadow ? withOpacity(Qt::black, 0.5) : QColor(Qt::white));
                    painter.setFont(name);
                    painter.drawText(inner.translated(offset), Qt::AlignLeft | Qt::AlignTop, title);
                    painter.setFont(size);
                    // Moved down by the height of the name's line, so the size stands under the
                    // name.
                    painter.drawText(inner.translated(offset).adjusted(0, nameMetrics.height(), 0, 0),
                                     Qt::AlignLeft | Qt::AlignTop, bytes);
                }
            }
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const std::optional<qsizetype> at = tileAt(event->position());
        // The view is told only when the pointer reaches another tile, not on each move within
        // one. The old tile is left before the new one is hovered, and its index is checked
        // against the present list before use.
        if (at != m_over) {
            if (m_over && *m_over < m_view.tiles().size())
                m_view.leave(m_view.tiles()[*m_over]);
            m_over = at;
            if (at)
                m_view.hover(m_view.tiles()[*at]);
        }
        if (at) {
            const SizeNode& tile = m_view.tiles()[*at];
            setToolTip(tile.name + QStringLiteral(" — ") + formatFileBytes(tile.sizeBytes));
            // A click on the remainder does nothing, so it does not get the hand.
            setCursor(DiskMap::isRemainder(tile) ? Qt::ArrowCursor : Qt::PointingHandCursor);
        } else {
            setToolTip(QString());
            unsetCursor();
        }
    }

    // Reports the last tile as left, because no further move event arrives once the pointer is
    // outside; the footer would otherwise go on describing it.
    void leaveEvent(QEvent*) override
    {
        if (m_over && *m_over < m_view.tiles().size())
            m_view.leave(m_view.tiles()[*m_over]);
        m_over.reset();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        if (const std::optional<qsizetype> at = tileAt(event->position())) {
            // A copy, because opening a folder replaces the tile list that a reference would point
            // into.
            const SizeNode tile = m_view.tiles()[*at];
            // Cleared before the view acts, so the next move reports the tile under the pointer as
            // newly hovered.
            m_over.reset();
            m_view.activate(tile);
        }
    }

public:
    // Forgets the hovered index without calling leave(). The view uses it after replacing its
    // tiles, when the index would name a different tile.
    void reset() { m_over.reset(); }

private:
    std::optional<qsizetype> tileAt(const QPointF& point) const
    {
        // QRectF counts its edges as inside, so a point on a shared edge goes to the earlier tile.
        const QList<QRectF> tileRects = rects();
        for (qsizetype i = 0; i < tileRects.size(); ++i) {
            if (tileRects[i].contains(point))
                return i;
        }
        return std::nullopt;
    }

    DiskMapView& m_view;
    std::optional<qsizetype> m_over;
};

// The painted list of the largest children of the current node.
class DiskMapSideList : public QWidget {
public:
    static constexpr int rowHeight = 34;
    static constexpr int moreHeight = 20;

    // A row: the name and size on a line as high as the fonts need (at
    // least 18), the share bar under it; at least rowHeight high.
    struct Row {
        int line = 18;
        int barTop = 23;
        int height = rowHeight;
    };
    // Sizing, painting and hit testing all take their measures from here, so they have to stay in
    // step. With a line of 18 the bar starts at 23 and the row is 23 + 4 + 7 = 34 high; a line of
    // 24 gives 29 and 40.
    Row row() const
    {
        const int line = std::max({18, lineHeight(font()), lineHeight(velmora::app::font(TextStyle::caption))});
        const int barTop = 2 + line + 3;
        return {line, barTop, std::max(rowHeight, barTop + 4 + 7)};
    }

    explicit DiskMapSideList(DiskMapView& view, QWidget* parent) : QWidget(parent), m_view(view)
    {
        setMouseTracking(true);
    }

    // The line about further items adds height only when it has text. refresh() makes this height
    // the minimum, and that is what lets the scroll area scroll.
    QSize sizeHint() const override
    {
        const int rows = int(m_view.sideRows().size());
        const int more = std::max(moreHeight, lineHeight(velmora::app::font(TextStyle::caption)));
        return {DiskMapView::sideListWidth, rows * row().height + (m_view.sideListMore().isEmpty() ? 0 : more)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QList<SizeNode> rows = m_view.sideRows();
        // At least 1, so an empty folder does not cause a division by zero.
        const double total = double(std::max<qint64>(m_view.current().sizeBytes, 1));
        const QColor secondary = palette().color(QPalette::PlaceholderText);
        const QFont caption = numeric(velmora::app::font(TextStyle::caption));
        const Row look = row();
        int y = 0;
        for (const SizeNode& node : rows) {
            const QColor color = DiskMapView::mapColor(node.category);
            // The icon is centred on the text line: with a line of 18 it starts 2 points below the
            // line's top.
            SymbolIcon::paint(painter, QRectF(4, y + 2 + (look.line - 14) / 2.0, 14, 14), node.isFile ? QStringLiteral("doc") : QStringLiteral("folder.fill"),
                              color);
            const QString size = formatFileBytes(node.sizeBytes);
            // The size is measured first and shown in full; the name gets what is left.
            const int sizeWidth = RowPainting::textWidth(size, caption);
            painter.setFont(caption);
            painter.setPen(secondary);
            painter.drawText(QRect(width() - 4 - sizeWidth, y + 2, sizeWidth, look.line), Qt::AlignRight | Qt::AlignVCenter,
                             size);
            painter.setFont(font());
            painter.setPen(palette().color(QPalette::WindowText));
            // 26 is the name's start at 22 plus the right margin of 4, and 12 is the gap before
            // the size. In a list 200 wide with a size text of 50, the name gets 112 and ends at
            // 134, and the size starts at 146.
            const int nameWidth = width() - 26 - sizeWidth - 12;
            painter.drawText(QRect(22, y + 2, nameWidth, look.line), Qt::AlignLeft | Qt::AlignVCenter,
                             fontMetrics().elidedText(node.name, Qt::ElideMiddle, nameWidth));
            // The share is of the whole current node, not of the largest row: a quarter of the
            // node in a list 200 wide gives a bar of 48.
            const double share = double(node.sizeBytes) / total;
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(color, 0.7));
            painter.drawRoundedRect(QRectF(4, y + look.barTop, std::max(0.0, (width() - 8) * share), 4), 2, 2);
            y += look.height;
        }
        const QString more = m_view.sideListMore();
        if (!more.isEmpty()) {
            painter.setFont(velmora::app::font(TextStyle::caption));
            painter.setPen(secondary);
            painter.drawText(QRect(4, y, width() - 8, std::max(moreHeight, lineHeight(painter.font()))),
                             Qt::AlignLeft | Qt::AlignVCenter, more);
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A list of its own, so the row handed on stays valid while activate() rebuilds the view.
        const QList<SizeNode> rows = m_view.sideRows();
        // With rows 34 high, y = 70 falls in row 2. A click on the line about further items gives
        // an index past the last row and is ignored.
        const int at = int(event->position().y()) / row().height;
        if (event->button() == Qt::LeftButton && at >= 0 && at < rows.size())
            m_view.activate(rows[at]);
    }

private:
    DiskMapView& m_view;
};

} // namespace

QColor DiskMapView::mapColor(FileCategory category)
{
    switch (category) {
    case FileCategory::images: return QColor::fromRgbF(0.30f, 0.62f, 0.95f);
    case FileCategory::videos: return QColor::fromRgbF(0.62f, 0.40f, 0.92f);
    case FileCategory::audio: return QColor::fromRgbF(0.93f, 0.45f, 0.65f);
    case FileCategory::documents: return QColor::fromRgbF(0.95f, 0.70f, 0.25f);
    case FileCategory::spreadsheets: return QColor::fromRgbF(0.35f, 0.75f, 0.45f);
    case FileCategory::presentations: return QColor::fromRgbF(0.95f, 0.52f, 0.30f);
    case FileCategory::ebooks: return QColor::fromRgbF(0.75f, 0.60f, 0.40f);
    case FileCategory::archives: return QColor::fromRgbF(0.55f, 0.55f, 0.60f);
    case FileCategory::installers: return QColor::fromRgbF(0.85f, 0.35f, 0.35f);
    case FileCategory::code: return QColor::fromRgbF(0.30f, 0.75f, 0.75f);
    case FileCategory::design: return QColor::fromRgbF(0.85f, 0.45f, 0.85f);
    case FileCategory::cad3D: return QColor::fromRgbF(0.45f, 0.80f, 0.85f);
    case FileCategory::fonts: return QColor::fromRgbF(0.65f, 0.65f, 0.40f);
    case FileCategory::other: return QColor::fromRgbF(0.50f, 0.55f, 0.62f);
    }
    // The same grey as the last case, for a value outside the enum.
    return QColor::fromRgbF(0.50f, 0.55f, 0.62f);
}

DiskMapView::DiskMapView(SizeNode tree, Preview preview, QWidget* parent)
    : QWidget(parent), m_tree(std::move(tree)), m_preview(std::move(preview))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 12);
    column->setSpacing(8);

    m_crumbRow = new QHBoxLayout;
    m_crumbRow->setSpacing(4);
    // The stretch and the size label are added first; refresh() later inserts the crumbs from slot
    // 0, so they stay to the left of both.
    m_crumbRow->addStretch(1);
    m_size = plainLabel(QString(), TextStyle::callout, this);
    m_size->setFont(numeric(m_size->font()));
    makeSecondary(m_size);
    m_crumbRow->addWidget(m_size);
    column->addLayout(m_crumbRow);

    auto* main = new QHBoxLayout;
    main->setSpacing(12);
    auto* canvas = new DiskMapCanvas(*this, this);
    // Kept as a plain QWidget, because the canvas class is local to this file; the methods that
    // need its own functions cast it back.
    m_canvas = canvas;
    main->addWidget(m_canvas, 1);
    // The list keeps to the map's height and scrolls what does not fit
    // there, rather than running on under the footer.
    m_sideScroll = new QScrollArea(this);
    m_sideScroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width, while its minimum height can exceed the viewport and
    // bring up scrolling.
    m_sideScroll->setWidgetResizable(true);
    m_sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sideScroll->setFixedWidth(sideListWidth);
    m_sideScroll->viewport()->setAutoFillBackground(false);
    m_sideList = new DiskMapSideList(*this, m_sideScroll);
    m_sideList->setAutoFillBackground(false);
    m_sideScroll->setWidget(m_sideList);
    main->addWidget(m_sideScroll);
    column->addLayout(main, 1);

    auto* footer = new QHBoxLayout;
    m_footer = plainLabel(QString(), TextStyle::caption, this);
    makeSecondary(m_footer);
    // Both notes wrap rather than widening the page beyond the window.
    m_footer->setWordWrap(true);
    footer->addWidget(m_footer, 1);
    QLabel* note = plainLabel(L("Software projects, app contents and app data are not counted here."),
                              TextStyle::caption, this);
    makeSecondary(note);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignRight | Qt::AlignTop);
    footer->addWidget(note, 1);
    column->addLayout(footer);
    // Has to come last, since it fills widgets from each of the blocks above.
    refresh();
}

// The reference points into the tree or the path and holds only until the path next changes.
const SizeNode& DiskMapView::current() const
{
    return m_path.isEmpty() ? m_tree : m_path.last();
}

QList<QRectF> DiskMapView::tileRects() const
{
    return static_cast<const DiskMapCanvas*>(m_canvas)->rects();
}

// Takes the first children in the tree's own order, without sorting, and fewer when there are not
// that many.
QList<SizeNode> DiskMapView::sideRows() const
{
    return current().children.mid(0, sideListRows);
}

QString DiskMapView::sideListMore() const
{
    // Counts exactly the children that sideRows() leaves out.
    const qsizetype count = current().children.size();
    if (count <= sideListRows)
        return {};
    return L("…and %@ smaller items", {count - sideListRows});
}

// The root comes first, so crumb i stands for path entry i - 1.
QStringList DiskMapView::crumbs() const
{
    QStringList texts = {m_tree.name};
    for (const SizeNode& node : m_path)
        texts.append(node.name);
    return texts;
}

// The last path entry is the node already shown and is disabled; a path of two gives true, true,
// false. The root stays enabled.
QList<bool> DiskMapView::crumbsEnabled() const
{
    QList<bool> enabled = {true};
    for (qsizetype i = 0; i < m_path.size(); ++i)
        enabled.append(i + 1 < m_path.size());
    return enabled;
}

QString DiskMapView::sizeText() const
{
    return m_size->text();
}

QString DiskMapView::footerText() const
{
    return m_footer->text();
}

void DiskMapView::activate(const SizeNode& node)
{
    if (DiskMap::isRemainder(node))
        return;
    if (node.isFile) {
        // The callback may be empty; a click on a file then has no effect.
        if (m_preview)
            m_preview(node.path);
        return;
    }
    // The node goes into the path before refresh(), which takes its tiles from the last path
    // entry.
    m_path.append(node);
    refresh();
}

// The position is an index into the path, and a negative one means the root. The entry at the
// position is kept: with three entries, position 0 leaves one. A position past the end leaves the
// path as it is.
void DiskMapView::goTo(int position)
{
    if (position < 0)
        m_path.clear();
    else if (position < m_path.size())
        m_path = m_path.mid(0, position + 1);
    refresh();
}

void DiskMapView::hover(const SizeNode& node)
{
    m_hovered = node;
    refreshFooter();
}

void DiskMapView::leave(const SizeNode& node)
{
    // A newer hover stays.
    if (m_hovered && m_hovered->path == node.path) {
        m_hovered.reset();
        refreshFooter();
    }
}

void DiskMapView::refresh()
{
    // The new tiles come first; the hovered node and the canvas's index both belong to the old
    // ones and are cleared with them.
    m_tiles = DiskMap::tiles(current());
    m_hovered.reset();
    static_cast<DiskMapCanvas*>(m_canvas)->reset();

    // Deleted later rather than at once, because this can run inside the clicked signal of one of
    // these very buttons. Hiding takes them off the screen right away and out of the layout's
    // space.
    for (QWidget* widget : std::as_const(m_crumbWidgets)) {
        widget->hide();
        widget->deleteLater();
    }
    m_crumbWidgets.clear();
    const QStringList texts = crumbs();
    const QList<bool> enabled = crumbsEnabled();
    // Counts layout slots, chevrons included, so crumb i lands in slot 2i. Old crumbs still
    // waiting for deletion are pushed behind the new ones.
    int position = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            auto* chevron = new SymbolView(QStringLiteral("chevron.right"), 9, this);
            chevron->setTint(withOpacity(palette().color(QPalette::PlaceholderText), 0.7));
            m_crumbRow->insertWidget(position++, chevron);
            m_crumbWidgets.append(chevron);
        }
        auto* crumb = new QPushButton(texts[i], this);
        crumb->setFlat(true);
        crumb->setCursor(Qt::PointingHandCursor);
        crumb->setEnabled(enabled[i]);
        // Turns the crumb's index into a path position: crumb 0 becomes -1, the root, and crumb 2
        // becomes entry 1. The lambda keeps its own copy of the number.
        const int target = int(i) - 1;
        connect(crumb, &QPushButton::clicked, this, [this, target] { goTo(target); });
        m_crumbRow->insertWidget(position++, crumb);
        m_crumbWidgets.append(crumb);
    }
    m_size->setText(
        Ln("%@ · %@ files", current().fileCount, {formatFileBytes(current().sizeBytes), current().fileCount}));
    m_sideList->updateGeometry();
    // The number of rows may have changed with the node; without a new minimum the scroll area
    // would go by the old height.
    m_sideList->setMinimumHeight(m_sideList->sizeHint().height());
    m_canvas->update();
    m_sideList->update();
    refreshFooter();
}

// The one place that writes the footer, used on hover changes and by refresh(). Without a hovered
// node it falls back to the hint, and only a folder's text includes a file count.
void DiskMapView::refreshFooter()
{
    if (!m_hovered)
        m_footer->setText(L("Click a folder to look inside. Colours show the main file type."));
    else if (m_hovered->isFile)
        m_footer->setText(L("File: %@ — %@", {m_hovered->name, formatFileBytes(m_hovered->sizeBytes)}));
    else
        m_footer->setText(Ln("Folder: %@ — %@ in %@ files", m_hovered->fileCount,
                             {m_hovered->name, formatFileBytes(m_hovered->sizeBytes), m_hovered->fileCount}));
}

} // namespace velmora::app
