#include "Support/ScreenFit.h"

#include "Design/FittedLabel.h"
#include "Store/ByteCountFormatter.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <functional>

namespace velmora::test {

namespace {

QString described(const QWidget* widget, const QString& text, int width, int needed)
{
    return QStringLiteral("%1 \"%2\" (%3 of %4 px)")
        .arg(QString::fromLatin1(widget->metaObject()->className()), text)
        .arg(width)
        .arg(needed);
}

// The width a push button needs for its text and icon, as the button itself
// measures them, without a style's minimum width for short texts.
int pushButtonNeed(const QPushButton& button)
{
    const QStyle* style = button.style();
    int content = button.fontMetrics().size(Qt::TextShowMnemonic, button.text()).width();
    if (!button.icon().isNull())
        content += button.iconSize().width() + 4;
    if (button.menu())
        content += style->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, &button);
    const int needed = content + style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button)
        + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    return std::min(needed, button.sizeHint().width());
}

// How far a line may reach past the room it is drawn in before a glyph loses
// ink: the underscore of a small font is a line less than a pixel thick at
// the very bottom of the descent, and a third of a pixel clipped (a line box
// of 11.6 pixels in a room of 11) leaves nothing of it.
constexpr double clipTolerance = 0.05;
// The width a window manager's title bar takes besides the title: the
// window's icon, three buttons and the padding between them.
constexpr int titleBarRoom = 120;
// The rows of a list looked at, at most (only the visible ones count).
constexpr int mostRows = 2000;

QString className(const QObject* object)
{
    return QString::fromLatin1(object->metaObject()->className());
}

QString spanText(double from, double to)
{
    return QStringLiteral("%1..%2").arg(from, 0, 'f', 1).arg(to, 0, 'f', 1);
}

// A paint engine that draws nothing and notes every line of text whose box
// (from the ascent above the baseline to the descent below it) reaches out of
// the room it is painted in: the painter's clip and the painted widget. The
// part outside is cut off on screen: descenders and underscores at the
// bottom, accents and capitals at the top.
class ClipRecorder final : public QPaintEngine {
public:
    ClipRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}

    // Texts painted into the viewport of a list are looked at row by row
    // (see listRows); the viewport's own painting is skipped.
    bool skipsListViewports = true;
    // Names the text's widget when the painted device is not one.
    QString painting;
    QStringList clipped;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawTextItem(const QPointF& baseline, const QTextItem& item) override
    {
        QPainter* painter = this->painter();
        const QTransform transform = painter->combinedTransform();
        if (item.text().trimmed().isEmpty() || transform.type() > QTransform::TxScale)
            return;
        QString owner = painting;
        QRectF room(QPointF(-1e9, -1e9), QPointF(1e9, 1e9));
        const QPaintDevice* device = painter->device();
        if (device && device->devType() == QInternal::Widget) {
            const auto* widget = static_cast<const QWidget*>(device);
            const auto* area = qobject_cast<const QAbstractItemView*>(widget->parentWidget());
            if (skipsListViewports && area && area->viewport() == widget)
                return;
            // Digits rolling to a new value pass the edges on purpose.
            if (const auto* fitted = qobject_cast<const app::FittedLabel*>(widget); fitted && fitted->isRolling())
                return;
            owner = className(widget);
            room = transform.inverted().mapRect(QRectF(widget->rect()));
        }
        if (painter->hasClipping())
            room = room.intersected(painter->clipBoundingRect());
        const QRectF line(baseline.x(), baseline.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        // A line wholly outside is not shown at all (scrolled away).
        if (line.bottom() <= room.top() || line.top() >= room.bottom())
            return;
        if (line.top() < room.top() - clipTolerance || line.bottom() > room.bottom() + clipTolerance)
            clipped.append(QStringLiteral("%1 \"%2\" (glyphs clipped: line %3, room %4)")
                               .arg(owner, item.text(), spanText(line.top(), line.bottom()),
                                    spanText(room.top(), room.bottom())));
    }
};

// An image that paints through a ClipRecorder: the fonts are measured at the
// image's resolution, the same as the screen's.
class RecordingImage final : public QImage {
public:
    RecordingImage(QSize size, ClipRecorder& recorder)
        : QImage(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied), m_recorder(recorder)
    {
    }
    QPaintEngine* paintEngine() const override { return &m_recorder; }

private:
    ClipRecorder& m_recorder;
};

// The options a view hands its delegate (a protected member of the view).
struct ViewOptions : QAbstractItemView {
    static QStyleOptionViewItem of(const QAbstractItemView& view)
    {
        QStyleOptionViewItem option;
        (view.*(&ViewOptions::initViewItemOption))(&option);
        return option;
    }
};

// Paints every visible row of `view` through its delegate, clipped to the
// row's own rectangle: a row lower than its lines cuts them.
void listRows(const QAbstractItemView& view, ClipRecorder& recorder)
{
    const QAbstractItemModel* model = view.model();
    if (!model)
        return;
    const auto* tree = qobject_cast<const QTreeView*>(&view);
    const QRect visible = view.viewport()->rect();
    RecordingImage image(visible.size(), recorder);
    recorder.painting = className(&view) + QStringLiteral(" row");
    int looked = 0;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent) && looked < mostRows; ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                const QRect rect = view.visualRect(index);
                ++looked;
                if (rect.isEmpty() || !rect.intersects(visible))
                    continue;
                QStyleOptionViewItem option = ViewOptions::of(view);
                option.rect = rect;
                option.index = index;
                QPainter painter(&image);
                painter.setClipRect(rect);
                view.itemDelegateForIndex(index)->paint(&painter, option, index);
            }
            const QModelIndex first = model->index(row, 0, parent);
            if (tree && tree->isExpanded(first))
                walk(first);
        }
    };
    walk(view.rootIndex());
    recorder.painting.clear();
}

// Every text of `root` (and of its lists' rows) drawn with glyphs cut off.
QStringList clippedGlyphs(const QWidget& root)
{
    ClipRecorder recorder;
    {
        RecordingImage image(root.size(), recorder);
        const_cast<QWidget&>(root).render(&image);
    }
    recorder.skipsListViewports = false;
    QList<const QAbstractItemView*> views;
    if (const auto* list = qobject_cast<const QAbstractItemView*>(&root))
        views.append(list);
    for (const QAbstractItemView* view : root.findChildren<QAbstractItemView*>()) {
        if (view->isVisibleTo(&root))
            views.append(view);
    }
    for (const QAbstractItemView* view : views)
        listRows(*view, recorder);
    recorder.clipped.removeDuplicates();
    return recorder.clipped;
}

// The unit words of the byte counts in the loaded language ("KB", "bytes").
QStringList sizeUnits()
{
    QStringList units;
    for (qint64 bytes : {qint64(1), qint64(2), qint64(2'000), qint64(2'000'000), qint64(2'000'000'000),
                         qint64(2'000'000'000'000)}) {
        const QString text = formatFileBytes(bytes);
        units.append(text.mid(text.lastIndexOf(u' ') + 1));
    }
    return units;
}

// The number at the end of `text` ("(1.3" → "1.3").
QString number(const QString& text)
{
    qsizetype start = text.size();
    while (start > 0 && (text.at(start - 1).isDigit() || text.at(start - 1) == u'.' || text.at(start - 1) == u','))
        --start;
    return text.mid(start);
}

// The sizes a wrapped label breaks between their number and their unit, as
// "1.3|MB".
QStringList brokenSizes(const QLabel& label, const QStringList& units)
{
    QString text = label.text();
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, label.font());
    QTextOption option(label.alignment());
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const double width = label.contentsRect().width() - 2 * label.margin();
    QList<QTextLine> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(line);
    }
    layout.endLayout();
    QStringList broken;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString ended = text.mid(lines[i - 1].textStart(), lines[i - 1].textLength());
        const QString before = ended.trimmed();
        const QString after = text.mid(lines[i].textStart(), lines[i].textLength());
        // A line of its own ends where the text breaks it.
        if (before.isEmpty() || !before.back().isDigit() || ended.endsWith(QChar::LineSeparator))
            continue;
        for (const QString& unit : units) {
            if (after.startsWith(unit) && (after.size() == unit.size() || !after.at(unit.size()).isLetter()))
                broken.append(number(before) + u'|' + unit);
        }
    }
    return broken;
}

// A widget placed partly outside its parent is cut by it (a list running
// under the footer); what a scroll area holds may reach past its viewport,
// and a decoration that takes no input (a card's shadow) past anything.
bool runsOutside(const QWidget& widget)
{
    const QWidget* parent = widget.parentWidget();
    if (!parent || widget.isWindow() || widget.size().isEmpty()
        || widget.testAttribute(Qt::WA_TransparentForMouseEvents))
        return false;
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()); area && area->viewport() == parent)
        return false;
    return !parent->rect().contains(widget.geometry());
}

} // namespace

QStringList cutTexts(const QWidget& root)
{
    QStringList cut;
    // A window's title shows whole in the title bar of a window manager when
    // the window is as wide as the title in the bold system font and the
    // bar's buttons.
    if (root.isWindow() && !root.windowTitle().isEmpty()) {
        QFont bold = QApplication::font();
        bold.setBold(true);
        const int needed = QFontMetrics(bold).horizontalAdvance(root.windowTitle()) + titleBarRoom;
        if (root.width() < needed)
            cut.append(described(&root, root.windowTitle(), root.width(), needed) + QStringLiteral(" window title"));
    }
    const QStringList units = sizeUnits();
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root))
            continue;
        if (runsOutside(*widget)) {
            const QRect place = widget->geometry();
            cut.append(QStringLiteral("%1 runs outside its %2 (%3,%4 %5×%6 in %7×%8)")
                           .arg(className(widget), className(widget->parentWidget()))
                           .arg(place.x())
                           .arg(place.y())
                           .arg(place.width())
                           .arg(place.height())
                           .arg(widget->parentWidget()->width())
                           .arg(widget->parentWidget()->height()));
        }
        // A page wider than its scroll area scrolls sideways: its right
        // part is out of sight.
        if (const auto* area = qobject_cast<const QScrollArea*>(widget); area && area->widget()
            && area->widget()->isVisibleTo(area) && area->widget()->width() > area->viewport()->width()) {
            cut.append(QStringLiteral("%1 in a QScrollArea scrolls sideways (%2 of %3 px)")
                           .arg(className(area->widget()))
                           .arg(area->viewport()->width())
                           .arg(area->widget()->width()));
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->text().isEmpty())
                continue;
            if (label->wordWrap()) {
                const int needed = label->heightForWidth(label->width());
                if (label->height() < needed)
                    cut.append(described(label, label->text(), label->height(), needed) + QStringLiteral(" high"));
                for (const QString& size : brokenSizes(*label, units))
                    cut.append(QStringLiteral("QLabel \"%1\" breaks the size %2").arg(label->text(), size));
            } else if (label->width() < label->sizeHint().width()) {
                cut.append(described(label, label->text(), label->width(), label->sizeHint().width()));
            }
        } else if (const auto* fitted = qobject_cast<const app::FittedLabel*>(widget)) {
            if (fitted->fitted().text != fitted->text())
                cut.append(described(fitted, fitted->text(), fitted->width(), fitted->sizeHint().width()));
        } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            if (!button->text().isEmpty() && button->width() < pushButtonNeed(*button))
                cut.append(described(button, button->text(), button->width(), pushButtonNeed(*button)));
        } else if (const auto* tool = qobject_cast<const QToolButton*>(widget)) {
            if (!tool->text().isEmpty() && tool->toolButtonStyle() != Qt::ToolButtonIconOnly
                && tool->width() < tool->sizeHint().width())
                cut.append(described(tool, tool->text(), tool->width(), tool->sizeHint().width()));
        } else if (const auto* check = qobject_cast<const QCheckBox*>(widget)) {
            if (!check->text().isEmpty() && check->width() < check->sizeHint().width())
                cut.append(described(check, check->text(), check->width(), check->sizeHint().width()));
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            const QMargins margins = edit->textMargins();
            // The field's frame and its own inner margin of 2 px a side.
            const int room = edit->width() - 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit)
                - 4 - margins.left() - margins.right();
            const int needed = edit->fontMetrics().horizontalAdvance(edit->placeholderText());
            if (edit->text().isEmpty() && needed > room)
                cut.append(described(edit, edit->placeholderText(), room, needed));
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            const int space = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
            for (int i = 0; i < tabs->count(); ++i) {
                const int needed =
                    tabs->fontMetrics().size(Qt::TextShowMnemonic, tabs->tabText(i)).width() + space;
                if (tabs->isTabVisible(i) && tabs->tabRect(i).width() < needed)
                    cut.append(described(tabs, tabs->tabText(i), tabs->tabRect(i).width(), needed));
            }
        }
    }
    cut.append(clippedGlyphs(root));
    return cut;
}

} // namespace velmora::test
