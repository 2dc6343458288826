/*
 * Builds the page's panels once in the constructor and afterwards only changes their contents.
 * refresh copies rates, histories, connection rows and totals from the model into the stored
 * widgets. The text getters read those widgets back, so they give what the last refresh showed,
 * not the model's present state.
 */
#include "Stats/NetworkStatsPage.h"

#include "Stats/HistoryChart.h"
#include "Stats/InfoRow.h"
#include "Stats/Panel.h"
#include "Stats/StatNumber.h"
#include "Stats/StatsFormat.h"
#include "Stats/StatsGrid.h"
#include "Stats/StatsModel.h"
#include "Stats/StatsTexts.h"
#include "Stats/ValueChip.h"
#include "Store/ByteCountFormatter.h"
#include "Store/Localization.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace velmora::app {

namespace {

// Number, legend, chart line and chip of one direction all take their colour from here, so they
// stay matched.
QColor downColor() { return StatsPalette::network(); }
QColor upColor() { return StatsPalette::violet(); }

// The counter is unsigned but is passed on as a signed qint64. Capping it at the largest qint64
// first keeps a huge count from turning negative in the cast.
QString total(std::uint64_t bytes)
{
    return formatFileBytes(qint64(std::min<std::uint64_t>(bytes, std::uint64_t(std::numeric_limits<qint64>::max()))));
}
} // namespace

NetworkStatsPage::NetworkStatsPage(StatsModel& model, std::function<void()> openNetwork, QWidget* parent)
    : StatsPage(model, StatsModule::network, parent), m_openNetwork(std::move(openNetwork))
{
    auto* downPanel = new Panel(QString(), this);
    m_down = new StatNumber(L("Download"), downColor(), QStringLiteral("arrow.down"), downPanel);
    downPanel->contentLayout()->addWidget(m_down);
    auto* upPanel = new Panel(QString(), this);
    m_up = new StatNumber(L("Upload"), upColor(), QStringLiteral("arrow.up"), upPanel);
    upPanel->contentLayout()->addWidget(m_up);
    stack()->addWidget(statsGrid({downPanel, upPanel}, 2, 16, this));

    Panel* traffic = addPanel(L("Traffic history"));
    traffic->contentLayout()->addWidget(new Legend({{L("Download"), downColor()}, {L("Upload"), upColor()}}, traffic));
    // Without a fixed maximum the axis top follows the data. The label drops fractions and lifts
    // negatives to 0, so 1536.7 is formatted as 1536.
    m_chart = new HistoryChart(HistoryChart::pageHeight, std::nullopt,
                               [](double value) { return StatsFormat::rate(std::max(0.0, std::trunc(value))); }, traffic);
    traffic->contentLayout()->addWidget(m_chart);

    auto* connection = new Panel(L("Connection"), this);
    // Starts empty; refresh fills it through showRows, with m_rowWidgets holding the row widgets.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    connection->contentLayout()->addLayout(m_rows);
    connection->contentLayout()->addStretch();
    auto* since = new Panel(L("Since the Mac started"), this);
    // refresh passes these same label texts to setChip, so change them in both places.
    since->contentLayout()->addWidget(
        statsGrid({chip(L("Downloaded"), downColor()), chip(L("Uploaded"), upColor())}, 2, 10, since));
    auto* link = new QPushButton(L("Speed test and diagnosis…"), since);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; text-align: left; padding: 0; }"));
    // openNetwork must hold a callable, since calling an empty std::function throws.
    connect(link, &QPushButton::clicked, this, [this] { m_openNetwork(); });
    since->contentLayout()->addWidget(link, 0, Qt::AlignLeft);
    since->contentLayout()->addStretch();
    stack()->addWidget(statsGrid({connection, since}, 2, 16, this));
    // By now the number, chart and row members that refresh uses are all set.
    finish();
}

void NetworkStatsPage::refresh()
{
    m_down->setValue(StatsFormat::rate(m_model.downRate()));
    m_up->setValue(StatsFormat::rate(m_model.upRate()));
    // The series names are untranslated identifiers; the legend above carries the translated ones.
    m_chart->setSeries({{QStringLiteral("down"), m_model.downHistory().points(), downColor()},
                        {QStringLiteral("up"), m_model.upHistory().points(), upColor()}});
    const QList<std::pair<QString, QString>> rows = StatsTexts::connectionRows(m_model.network());
    showRows(m_rows, m_rowWidgets, rows, this);
    setChip(L("Downloaded"), total(m_model.trafficTotals().bytesIn));
    setChip(L("Uploaded"), total(m_model.trafficTotals().bytesOut));
}

QString NetworkStatsPage::downRate() const
{
    return m_down->value();
}

QString NetworkStatsPage::upRate() const
{
    return m_up->value();
}

QList<std::pair<QString, QString>> NetworkStatsPage::connectionRows() const
{
    return rowTexts(m_rowWidgets);
}

} // namespace velmora::app
