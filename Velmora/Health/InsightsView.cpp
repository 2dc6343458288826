/*
 * Shows the learning progress, the insights and the current readings of one monitor. The fixed
 * widgets are built once in the constructor and then updated from the monitor's signals: a new
 * history refreshes everything, a live reading only the tiles and the chart. Selection makes a
 * round trip, as a tile sets the metric in the monitor and `followSelection` answers by opening or
 * closing the detail sheet. While visible the screen is one client of live readings, and
 * `m_claimed` keeps its start and stop calls paired.
 */
#include "Health/InsightsView.h"

#include "Design/Brand.h"
#include "Design/Card.h"
#include "Design/PrimaryButton.h"
#include "Design/ScreenLayout.h"
#include "Design/SectionTitle.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Health/HealthMonitor.h"
#include "Health/InsightCard.h"
#include "Health/LearningRing.h"
#include "Health/LiveBadge.h"
#include "Health/MetricChart.h"
#include "Health/MetricDetailView.h"
#include "Health/MetricTile.h"
#include "Store/CountedText.h"
#include "Store/Localization.h"
#include "System/InsightEngine.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace velmora::app {

namespace {

constexpr int maximumColumnWidth = 900;
constexpr int columnMargin = 24;
constexpr int columnSpacing = 18;
constexpr int cardPadding = 16;
constexpr int spaceChartHeight = 160;
// Days of data that fill the ring: 3.5 days give a progress of 0.5.
constexpr double learningDays = 7;

} // namespace

InsightsView::InsightsView(HealthMonitor& monitor, QWidget* parent) : QWidget(parent), m_monitor(monitor)
{
    setWindowTitle(L("Insights"));
    m_check = new PrimaryButton(L("Check Now"), this);
    m_check->setIcon(SymbolIcon::icon(QStringLiteral("arrow.clockwise"), Qt::white));
    // Forced, so the short spacing of 60 s applies instead of the hourly one.
    connect(m_check, &QPushButton::clicked, this, [this] { m_monitor.check(true); });
    QVBoxLayout* page = screenLayout(this, Feature::insights, m_check);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always present, so the width left for the tiles does not jump when the content grows past
    // the page.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* area = new QWidget(scroll);
    auto* centring = new QHBoxLayout(area);
    centring->setContentsMargins(columnMargin, columnMargin, columnMargin, columnMargin);
    auto* column = new QWidget(area);
    column->setMaximumWidth(maximumColumnWidth);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(columnSpacing);

    // How far the app has come learning this machine.
    auto* learning = new QWidget(column);
    auto* learningRow = new QHBoxLayout(learning);
    learningRow->setContentsMargins(0, 0, 0, 0);
    learningRow->setSpacing(14);
    m_ring = new LearningRing(learning);
    learningRow->addWidget(m_ring, 0, Qt::AlignVCenter);
    auto* learningTexts = new QVBoxLayout;
    learningTexts->setSpacing(3);
    m_learningHeadline = plainLabel(QString(), TextStyle::headline, learning, QFont::DemiBold);
    m_learningText = secondaryText(QString(), TextStyle::callout, learning);
    learningTexts->addWidget(m_learningHeadline);
    learningTexts->addWidget(m_learningText);
    learningRow->addLayout(learningTexts, 1);
    columnLayout->addWidget(card(learning, cardPadding));

    // The insights, or the empty card.
    m_insightsHeading = new SectionTitle(L("What I noticed"), column);
    columnLayout->addWidget(m_insightsHeading);
    m_cardColumn = new QVBoxLayout;
    m_cardColumn->setSpacing(columnSpacing);
    columnLayout->addLayout(m_cardColumn);
    auto* empty = new QWidget(column);
    auto* emptyRow = new QHBoxLayout(empty);
    emptyRow->setContentsMargins(0, 0, 0, 0);
    emptyRow->setSpacing(14);
    auto* seal = new SymbolView(QStringLiteral("checkmark.seal.fill"), 34, empty);
    seal->setTint(SystemColor::green());
    emptyRow->addWidget(seal, 0, Qt::AlignVCenter);
    auto* emptyTexts = new QVBoxLayout;
    emptyTexts->setSpacing(3);
    emptyTexts->addWidget(plainLabel(L("Nothing unusual right now"), TextStyle::title3, empty, QFont::DemiBold));
    emptyTexts->addWidget(secondaryText(
        L("I compare this week with earlier weeks and tell you when something changes for the worse."),
        TextStyle::body, empty));
    emptyRow->addLayout(emptyTexts, 1);
    m_emptyInsights = card(empty, cardPadding);
    columnLayout->addWidget(m_emptyInsights);

    // The current readings.
    m_readings = new QWidget(column);
    auto* readingsLayout = new QVBoxLayout(m_readings);
    readingsLayout->setContentsMargins(0, 0, 0, 0);
    readingsLayout->setSpacing(columnSpacing);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new SectionTitle(L("Current readings"), m_readings), 1);
    m_badge = new LiveBadge(m_monitor, false, m_readings);
    heading->addWidget(m_badge);
    readingsLayout->addLayout(heading);
    m_tileArea = new QWidget(m_readings);
    m_tileGrid = new QGridLayout(m_tileArea);
    m_tileGrid->setContentsMargins(0, 0, 0, 0);
    m_tileGrid->setHorizontalSpacing(tileSpacing);
    m_tileGrid->setVerticalSpacing(tileSpacing);
    // Each metric gets one tile for the life of the screen, hidden and with an empty snapshot
    // until `showReadings` fills it. Tiles are later shown or hidden, never recreated, so their
    // connections hold.
    for (HealthMetric metric : allCases<HealthMetric>()) {
        auto* tile = new MetricTile(metric, SystemSnapshot(), false, m_tileArea);
        tile->hide();
        connect(tile, &MetricTile::clicked, this, [this, metric] { m_monitor.setSelectedMetric(metric); });
        m_allTiles.append(tile);
    }
    // The number of columns depends on this area's own width, so its resize events are watched
    // instead of those of the whole screen.
    m_tileArea->installEventFilter(this);
    readingsLayout->addWidget(m_tileArea);
    auto* space = new QWidget(m_readings);
    auto* spaceLayout = new QVBoxLayout(space);
    spaceLayout->setContentsMargins(0, 0, 0, 0);
    spaceLayout->setSpacing(8);
    spaceLayout->addWidget(plainLabel(L("Free space over time"), TextStyle::headline, space, QFont::DemiBold));
    m_spaceChart = new MetricChart(HealthMetric::freeSpace, MetricChart::Look::overview, space);
    m_spaceChart->setFixedHeight(spaceChartHeight);
    spaceLayout->addWidget(m_spaceChart);
    m_spaceCard = card(space, cardPadding);
    readingsLayout->addWidget(m_spaceCard);
    columnLayout->addWidget(m_readings);

    // The footer.
    auto* footer = new QHBoxLayout;
    footer->setSpacing(6);
    auto* lock = new SymbolView(QStringLiteral("lock.shield.fill"), 14, column);
    lock->setTint(palette().color(QPalette::PlaceholderText));
    footer->addWidget(lock, 0, Qt::AlignTop);
    footer->addWidget(secondaryText(L("Readings stay on this Mac. They are taken when the app starts and every hour "
                                      "while it is open."),
                                    TextStyle::caption, column),
                      1);
    columnLayout->addLayout(footer);
    columnLayout->addStretch(1);

    centring->addStretch(1);
    // The stretch of 100 against 1 on each side gives the column nearly all the width until it
    // reaches its maximum of 900; the side stretches then share the rest and centre it.
    centring->addWidget(column, 100);
    centring->addStretch(1);
    scroll->setWidget(area);
    page->addWidget(scroll, 1);

    connect(&m_monitor, &HealthMonitor::historyChanged, this, &InsightsView::showHistory);
    connect(&m_monitor, &HealthMonitor::liveChanged, this, &InsightsView::showReadings);
    connect(&m_monitor, &HealthMonitor::checkingChanged, this, &InsightsView::showChecking);
    connect(&m_monitor, &HealthMonitor::selectedMetricChanged, this, &InsightsView::followSelection);
    // The signals report only changes, so the present state is drawn once by hand. This also opens
    // the sheet for a metric selected before the screen existed.
    showHistory();
    showChecking();
    followSelection();
}

InsightsView::~InsightsView()
{
    // The base destructor would no longer reach this class's `hideEvent`, so a screen destroyed
    // while visible gives up its live client here. After an ordinary hide this does nothing.
    release();
    if (m_detail) {
        // The sheet goes with the screen, and so does the selection.
        m_detail->disconnect(this);
        delete m_detail.data();
        // The signal can still reach `followSelection`, so the sheet is deleted first; with no
        // sheet and no metric that method has nothing to do.
        m_monitor.setSelectedMetric(std::nullopt);
    }
}

QString InsightsView::learningHeadline() const
{
    return m_learningHeadline->text();
}

QString InsightsView::learningText() const
{
    return m_learningText->text();
}

double InsightsView::learningProgress() const
{
    return m_ring->progress();
}

MetricDetailView* InsightsView::detailView() const
{
    return m_detail.data();
}

bool InsightsView::showsEmptyInsights() const
{
    // Asks for the widget's own hidden flag, as `isVisible` would be false whenever a parent is
    // not on screen. The other state queries here do the same.
    return !m_emptyInsights->isHidden();
}

bool InsightsView::showsReadings() const
{
    return !m_readings->isHidden();
}

QList<MetricTile*> InsightsView::tiles() const
{
    QList<MetricTile*> shown;
    for (MetricTile* tile : m_allTiles)
        if (!tile->isHidden())
            shown.append(tile);
    return shown;
}

bool InsightsView::showsSpaceChart() const
{
    // The card keeps its own flag when the whole readings section is hidden, so both must be
    // tested.
    return showsReadings() && !m_spaceCard->isHidden();
}

void InsightsView::showHistory()
{
    const QList<SystemSnapshot>& history = m_monitor.history();
    const double days = InsightEngine::daysOfData(history);
    // Capped at a full ring: 20 days would otherwise give about 2.86.
    const double progress = std::min(1.0, days / learningDays);
    m_ring->setProgress(progress);
    const auto count = history.size();
    if (progress >= 1) {
        m_learningHeadline->setText(L("I know how your Mac normally behaves"));
        // Only completed days count, so 9.8 days read as 9.
        m_learningText->setText(L("%@ readings over %@ days. Changes are compared week to week.",
                                  {count, qint64(std::trunc(days))}));
    } else {
        m_learningHeadline->setText(L("Learning how your Mac normally behaves"));
        m_learningText->setText(
            Ln("%@ reading(s) so far. Comparisons become reliable after about a week of use.", count, {count}));
    }
    showInsights();
    // Needed here too, because the tiles fall back to the newest stored snapshot and the chart is
    // drawn from the history.
    showReadings();
}

void InsightsView::showInsights()
{
    // Deleting a card also takes it out of the layout. The list is cleared straight after, as its
    // pointers are now dangling; card pointers held elsewhere do not survive a history change.
    qDeleteAll(m_cards);
    m_cards.clear();
    for (const Insight& insight : m_monitor.insights()) {
        // The parent is the column widget that holds the heading, the same widget whose layout
        // contains `m_cardColumn`.
        auto* card = new InsightCard(insight, [this](Insight::Action action) { m_monitor.perform(action); },
                                     m_insightsHeading->parentWidget());
        m_cards.append(card);
        m_cardColumn->addWidget(card);
    }
    m_insightsHeading->setVisible(!m_cards.isEmpty());
    m_emptyInsights->setVisible(m_cards.isEmpty());
}

void InsightsView::showReadings()
{
    // The live reading, else the newest stored one.
    std::optional<SystemSnapshot> snapshot = m_monitor.live();
    if (!snapshot)
        snapshot = m_monitor.latest();
    // Without a live or stored snapshot the whole section goes, including the chart, and its
    // contents are left untouched.
    m_readings->setVisible(snapshot.has_value());
    if (!snapshot)
        return;
    for (MetricTile* tile : m_allTiles) {
        // Startup always has its tile, with "—" until a start was timed.
        const bool shown = tile->metric() == HealthMetric::startup || value(tile->metric(), *snapshot).has_value();
        // Hidden tiles are updated as well, so none holds an old snapshot when it comes back.
        tile->setSnapshot(*snapshot);
        tile->setVisible(shown);
    }
    // A real column count is at least 1, so 0 never matches it and the early return in
    // `layOutTiles` is passed.
    m_tileColumns = 0; // lay out again: the set of tiles may differ
    layOutTiles();

    const QList<MetricPoint> space = points(HealthMetric::freeSpace, m_monitor.history());
    // A single point makes no line over time, so the card stays hidden and the chart is emptied
    // until there are two.
    m_spaceCard->setVisible(space.size() >= 2);
    m_spaceChart->setPoints(space.size() >= 2 ? space : QList<MetricPoint>());
}

void InsightsView::layOutTiles()
{
    // As many columns of at least 200 points as fit.
    const int width = m_tileArea->width() > 0 ? m_tileArea->width() : maximumColumnWidth;
    // A row of n tiles has only n - 1 gaps, so one spacing is added to the width before dividing.
    // With a minimum of 200 and a spacing of 12, for instance, 900 gives 912 / 212 = 4, and 150
    // gives 0, raised to 1.
    const int columns = std::max(1, (width + tileSpacing) / (tileMinimumWidth + tileSpacing));
    // Most resizes leave the count unchanged, and the grid stretches its columns without being
    // rebuilt.
    if (columns == m_tileColumns)
        return;
    m_tileColumns = columns;
    for (MetricTile* tile : m_allTiles)
        m_tileGrid->removeWidget(tile);
    // The grid does not forget columns it once had. Going from 4 to 2 without this reset would
    // leave two empty columns still claiming their share of the width.
    for (int c = 0; c < m_tileGrid->columnCount(); ++c)
        m_tileGrid->setColumnStretch(c, 0);
    for (int c = 0; c < columns; ++c)
        m_tileGrid->setColumnStretch(c, 1);
    int index = 0;
    for (MetricTile* tile : m_allTiles) {
        if (tile->isHidden())
            continue;
        // The index counts shown tiles only, so hidden ones leave no gap. With 4 columns the sixth
        // shown tile, index 5, lands in row 1, column 1.
        m_tileGrid->addWidget(tile, index / columns, index % columns);
        ++index;
    }
}

void InsightsView::showChecking()
{
    const bool checking = m_monitor.isChecking();
    m_check->setText(checking ? L("Checking…") : L("Check Now"));
    // The monitor ignores requests during a check, so the button is disabled for as long.
    m_check->setEnabled(!checking);
}

void InsightsView::followSelection()
{
    const std::optional<HealthMetric> metric = m_monitor.selectedMetric();
    // An open sheet is dropped when the selection is cleared or moves to another metric; a sheet
    // for the same metric stays.
    if (m_detail && (!metric || m_detail->metric() != *metric)) {
        MetricDetailView* old = m_detail;
        // Cleared before closing, because closing emits `finished` at once. The handler below then
        // sees that this sheet is no longer current and leaves the new selection alone.
        m_detail = nullptr;
        old->close();
        old->deleteLater();
    }
    if (!metric || m_detail)
        return;
    m_detail = new MetricDetailView(*metric, m_monitor, this);
    m_detail->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_detail.data(), &QDialog::finished, this, [this, sheet = m_detail.data()] {
        // Closing the sheet clears the selection (unless another replaced it).
        if (m_detail == sheet) {
            // Cleared before the selection, so that the `followSelection` call this sets off finds
            // no sheet to close a second time.
            m_detail = nullptr;
            m_monitor.setSelectedMetric(std::nullopt);
        }
    });
    // Returns at once instead of waiting for the sheet to close, so the closing is handled in the
    // connection above.
    m_detail->open();
}

void InsightsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events can repeat, for example when a minimised window is restored; the flag keeps the
    // screen from counting as two clients.
    if (!m_claimed) {
        m_claimed = true;
        m_monitor.startLive();
    }
}

void InsightsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    release();
}

bool InsightsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tileArea && event->type() == QEvent::Resize)
        layOutTiles();
    // The event is only observed, so the area still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void InsightsView::release()
{
    // Reached from both hiding and destruction; the flag makes sure one claim is given back once.
    if (!m_claimed)
        return;
    m_claimed = false;
    m_monitor.stopLive();
}

} // namespace velmora::app
