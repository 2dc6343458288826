/*
 * Builds a fixed-width dialog for one metric and keeps it in step with the monitor. The
 * constructor creates the widgets once, and refresh() fills them: it runs at the end of
 * construction, on either monitor signal, and after a new range or clock. Each run takes the
 * stored history, cuts it by m_range and m_now, lets MetricSeries work out figures and texts, and
 * writes these to the boxes, the chart and the list. The list's labels are rebuilt when its texts
 * differ from m_detailTexts, after which fitHeight() adapts the minimum height.
 */
#include "Health/MetricDetailView.h"

#include "Design/Brand.h"
#include "Design/FittedLabel.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Health/HealthMonitor.h"
#include "Health/MetricChart.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace velmora::app {

namespace {

constexpr int padding = 24;
constexpr int spacing = 16;
constexpr int chartHeight = 260;
constexpr int noticeHeight = 240;
constexpr int noticeTextWidth = 420;
// The list shows whole up to this height, and scrolls beyond it.
constexpr int detailMostHeight = 200;
// MetricSeries.cpp has its own copy of this dash for the "Change" box, so the two must be altered
// together for the boxes to look alike.
const QString noValue = QStringLiteral("—");

// A rounded surface in the text colour at a faint opacity, or in a tint.
class Surface : public QWidget {
public:
    Surface(double radius, double opacity, QWidget* parent, QColor tint = {})
        : QWidget(parent), m_radius(radius), m_opacity(opacity), m_tint(tint)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // A default QColor is invalid, so a surface made without a tint takes the text colour. It
        // is read at each paint and so follows a palette change.
        const QColor base = m_tint.isValid() ? m_tint : palette().color(QPalette::WindowText);
        painter.setBrush(withOpacity(base, m_opacity));
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    double m_radius;
    double m_opacity;
    QColor m_tint;
};

} // namespace

// The monitor is kept by reference and must outlive the dialog. m_now has to be set here, because
// refresh() already calls it before the constructor ends.
MetricDetailView::MetricDetailView(HealthMetric metric, HealthMonitor& monitor, QWidget* parent)
    : QDialog(parent)
    , m_metric(metric)
    , m_monitor(monitor)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    setWindowTitle(title(metric));
    setFixedWidth(sheetWidth);
    setMinimumHeight(sheetMinimumHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    // Header: the icon on its tinted square, name and explanation, close.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* icon = new Surface(11, 0.15, this, tint(metric));
    icon->setFixedSize(42, 42);
    auto* iconLayout = new QVBoxLayout(icon);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    auto* glyph = new SymbolView(symbol(metric), 22, icon);
    glyph->setTint(tint(metric));
    iconLayout->addWidget(glyph, 0, Qt::AlignCenter);
    header->addWidget(icon, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(plainLabel(title(metric), TextStyle::title2, this, QFont::Bold));
    names->addWidget(secondaryText(explanation(metric), TextStyle::callout, this));
    header->addLayout(names, 1);
    m_close = new QToolButton(this);
    m_close->setAutoRaise(true);
    m_close->setIcon(SymbolIcon::icon(QStringLiteral("xmark.circle.fill"), palette().color(QPalette::PlaceholderText)));
    m_close->setIconSize(QSize(20, 20));
    m_close->setToolTip(L("Close"));
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);

    // The range segments ("Range" names them for accessibility only).
    m_rangeBar = new QTabBar(this);
    m_rangeBar->setAccessibleName(L("Range"));
    m_rangeBar->setExpanding(true);
    m_rangeBar->setDrawBase(false);
    // The tab index serves as the enumerator's value in both directions, so allCases() must list
    // the ranges in the order of the enum.
    for (MetricRange range : allCases<MetricRange>())
        m_rangeBar->addTab(title(range));
    m_rangeBar->setCurrentIndex(int(m_range));
    // Connected after the tabs are in place: adding the first tab already emits currentChanged(0),
    // which would switch the range to 24 hours and run refresh() before the statistics boxes and
    // the chart exist.
    connect(m_rangeBar, &QTabBar::currentChanged, this, [this](int index) { setRange(MetricRange(index)); });
    column->addWidget(m_rangeBar);

    // The five statistics.
    auto* stats = new QHBoxLayout;
    stats->setSpacing(10);
    // The order here fixes the indexes 0 to 4 by which refresh() writes to m_statValues.
    for (const QString& name : {L("Now"), L("Lowest"), L("Highest"), L("Average"), L("Change")}) {
        auto* box = new Surface(10, 0.045, this);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(10, 10, 10, 10);
        boxLayout->setSpacing(2);
        auto* value = new FittedLabel(noValue, box);
        value->setFont(app::font(TextStyle::headline, QFont::DemiBold));
        value->setNumeric(true, false);
        boxLayout->addWidget(value);
        auto* caption = secondaryText(name, TextStyle::caption, box);
        caption->setWordWrap(false);
        boxLayout->addWidget(caption);
        m_statValues.append(value);
        stats->addWidget(box, 1);
    }
    column->addLayout(stats);

    // The chart on its surface, or the notice.
    m_body = new QStackedWidget(this);
    auto* chartSurface = new Surface(14, 0.04, m_body);
    auto* chartLayout = new QVBoxLayout(chartSurface);
    chartLayout->setContentsMargins(14, 14, 14, 14);
    m_chart = new MetricChart(metric, MetricChart::Look::detail, chartSurface);
    m_chart->setFixedHeight(chartHeight);
    chartLayout->addWidget(m_chart);
    // This must stay the first page and the notice the second: refresh() and showsChart() address
    // them as 0 and 1.
    m_body->addWidget(chartSurface);
    auto* notice = new QWidget(m_body);
    notice->setMinimumHeight(noticeHeight);
    auto* noticeLayout = new QVBoxLayout(notice);
    noticeLayout->setSpacing(8);
    noticeLayout->addStretch(1);
    auto* noticeSymbol = new SymbolView(QStringLiteral("chart.line.uptrend.xyaxis"), 34, notice);
    noticeSymbol->setTint(palette().color(QPalette::PlaceholderText));
    noticeLayout->addWidget(noticeSymbol, 0, Qt::AlignHCenter);
    noticeLayout->addWidget(plainLabel(L("Not enough readings yet"), TextStyle::headline, notice, QFont::DemiBold), 0,
                            Qt::AlignHCenter);
    auto* noticeText = secondaryText(L("A reading is taken when the app starts and every hour while it is open. The "
                                       "chart fills in over the next days."),
                                     TextStyle::body, notice);
    noticeText->setAlignment(Qt::AlignHCenter);
    noticeText->setMaximumWidth(noticeTextWidth);
    // Centred between stretches rather than by the layout's alignment: an
    // aligned item gets the height of its lines at the column's full width,
    // fewer than it has at its own, and its last lines were cut off.
    auto* noticeRow = new QHBoxLayout;
    noticeRow->addStretch(1);
    // The stretch of 100 against 1 and 1 gives the text nearly the whole row until it reaches its
    // maximum width. The sheet's content is 720 - 2 * 24 = 672 wide, so the text gets its 420 and
    // the side stretches share the rest.
    noticeRow->addWidget(noticeText, 100);
    noticeRow->addStretch(1);
    noticeLayout->addLayout(noticeRow);
    noticeLayout->addStretch(1);
    m_body->addWidget(notice);
    column->addWidget(m_body);

    // The list scrolls in the room the sheet has left, so that every line
    // keeps its own height however many programs there are.
    m_detailScroll = new QScrollArea(this);
    m_detailScroll->setFrameShape(QFrame::NoFrame);
    m_detailScroll->setWidgetResizable(true);
    m_detailScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_detailScroll->viewport()->setAutoFillBackground(false);
    m_details = new QWidget(m_detailScroll);
    m_details->setAutoFillBackground(false);
    m_detailLayout = new QVBoxLayout(m_details);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    m_detailLayout->setSpacing(4);
    // The scroll area takes ownership and moves m_details into its viewport.
    m_detailScroll->setWidget(m_details);
    // Hidden from the start because refresh() returns before it touches the visibility when the
    // texts are empty, as m_detailTexts is at first.
    m_detailScroll->hide();
    column->addWidget(m_detailScroll, 1);
    // Without a list the content stays at the top.
    column->addStretch(0);

    connect(&m_monitor, &HealthMonitor::historyChanged, this, &MetricDetailView::refresh);
    connect(&m_monitor, &HealthMonitor::liveChanged, this, &MetricDetailView::refresh);
    // Needs every widget above to exist.
    refresh();
    // Called here as well, since refresh() reaches its own call only when the list has changed.
    fitHeight();
}

// Works from the layout's minimum, in which a hidden list takes no room. Content needing 610 gives
// a minimum of 610, content needing 430 gives 520. The minimum can fall again when the list goes,
// but that does not shrink a sheet already open.
void MetricDetailView::fitHeight()
{
    // An explicit minimum would let the layout squeeze the chart and the
    // list below their own: the sheet takes the larger of the two.
    layout()->invalidate();
    setMinimumHeight(std::max(sheetMinimumHeight, layout()->minimumSize().height()));
}

// Reached both from a click on the tab bar and from direct calls. After a click the bar already
// stands at the index, so setting it again does nothing.
void MetricDetailView::setRange(MetricRange range)
{
    if (range == m_range)
        return;
    m_range = range;
    // Keeps a direct call from coming back here through currentChanged. m_range is set beforehand,
    // so the index and the range agree by the time refresh() runs.
    const QSignalBlocker blocker(m_rangeBar);
    m_rangeBar->setCurrentIndex(int(range));
    refresh();
}

// The function must not be empty: refresh() calls it at once and on every later update, and an
// empty std::function throws.
void MetricDetailView::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    refresh();
}

QStringList MetricDetailView::statTexts() const
{
    QStringList texts;
    for (const FittedLabel* label : m_statValues)
        texts.append(label->text());
    return texts;
}

bool MetricDetailView::showsChart() const
{
    return m_body->currentIndex() == 0;
}

QStringList MetricDetailView::detailTexts() const
{
    return m_detailTexts;
}

void MetricDetailView::refresh()
{
    const QList<MetricPoint> full = points(m_metric, m_monitor.history());
    const QList<MetricPoint> shown = MetricSeries::inRange(full, m_range, m_now());
    const std::optional<SystemSnapshot>& live = m_monitor.live();
    // Empty both without a live reading and when the live reading lacks this metric; summarize()
    // then falls back to the newest stored point.
    const std::optional<double> liveValue = live ? value(m_metric, *live) : std::nullopt;
    const MetricSeries::Summary summary = MetricSeries::summarize(m_metric, full, shown, liveValue);
    const auto text = [this](const std::optional<double>& number) {
        return number ? format(m_metric, *number) : noValue;
    };
    m_statValues[0]->setText(text(summary.now));
    m_statValues[1]->setText(text(summary.lowest));
    m_statValues[2]->setText(text(summary.highest));
    m_statValues[3]->setText(text(summary.average));
    m_statValues[4]->setText(summary.change);

    // One point makes no line. With a single reading in the range the notice shows, while lowest,
    // highest and average all hold that reading and the change is a dash.
    const bool chart = shown.size() > 1;
    m_body->setCurrentIndex(chart ? 0 : 1);
    // The chart is emptied behind the notice, so it keeps no points of an earlier range.
    m_chart->setPoints(chart ? shown : QList<MetricPoint>());

    // What the newest reading holds: the live one, else the newest stored.
    const std::optional<SystemSnapshot> snapshot = live ? live : m_monitor.latest();
    // The choice between live and stored is made for the whole snapshot: a live reading with an
    // empty list is not replaced by a stored one. Metrics without a list get no lines, hence no
    // heading either.
    const QStringList lines = snapshot ? MetricSeries::detailLines(m_metric, *snapshot) : QStringList();
    QStringList texts;
    if (!lines.isEmpty())
        texts = QStringList{MetricSeries::detailHeading(m_metric)} + lines;
    // Live readings can arrive often with the same list. Leaving the labels alone then also leaves
    // the scroll position as it is.
    if (texts == m_detailTexts)
        return;
    m_detailTexts = texts;
    // takeAt() hands over the item but not its label, which remains a child of m_details, so both
    // are deleted. The closing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = m_detailLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i == 0) {
            m_detailLayout->addWidget(plainLabel(texts[i], TextStyle::headline, m_details, QFont::DemiBold));
            continue;
        }
        auto* line = secondaryText(texts[i], TextStyle::callout, m_details);
        // The fixed-width system font comes with its own size, so the label's size is carried over
        // to match the other lists.
        if (m_metric == HealthMetric::autoStart) {
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            mono.setPointSizeF(line->font().pointSizeF());
            line->setFont(mono);
        }
        m_detailLayout->addWidget(line);
    }
    // Takes up spare height below the lines, which would otherwise be spread apart in a tall
    // sheet.
    m_detailLayout->addStretch(1);
    // A list 120 high asks for 120 and shows whole; one 900 high asks for 200 and scrolls.
    m_detailScroll->setMinimumHeight(std::min(m_details->sizeHint().height(), detailMostHeight));
    m_detailScroll->setVisible(!texts.isEmpty());
    // Comes last, because the list's minimum height and visibility both enter the layout's
    // minimum.
    fitHeight();
}

} // namespace velmora::app
