/*
 * Builds the disk page once and then writes the model's current readings into it on each
 * refresh(). The volume rows are the exception: they are deleted and made anew when the model's
 * volume list differs from the one last shown. Rates, history and totals are written every time
 * into widgets the constructor made. The two total chips are reached by their label, so the text
 * given to chip() and the text given to setChip() must stay the same.
 */
#include "Stats/DiskStatsPage.h"

#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Stats/HistoryChart.h"
#include "Stats/Panel.h"
#include "Stats/Ring.h"
#include "Stats/SegmentedMeter.h"
#include "Stats/StatNumber.h"
#include "Stats/StatsFormat.h"
#include "Stats/StatsGrid.h"
#include "Stats/StatsModel.h"
#include "Stats/StatsTexts.h"
#include "Stats/ValueChip.h"
#include "Store/ByteCountFormatter.h"
#include "Store/Localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace velmora::app {

namespace {
constexpr int volumeRing = 64;
constexpr int meterCells = 32;
constexpr int meterHeight = 6;
constexpr int symbolSize = 14;

QColor readColor() { return StatsPalette::sky(); }
QColor writeColor() { return StatsPalette::rose(); }

// Holds an unsigned count at the largest signed 64-bit value before the cast, since a larger one
// would otherwise turn negative in the text.
QString total(std::uint64_t bytes)
{
    return formatFileBytes(qint64(std::min<std::uint64_t>(bytes, std::uint64_t(std::numeric_limits<qint64>::max()))));
}
} // namespace

// The callback is run without a check for an empty function, both by the link and by openHealth(),
// so the caller has to pass a callable one; calling an empty std::function throws.
DiskStatsPage::DiskStatsPage(StatsModel& model, std::function<void()> openHealth, QWidget* parent)
    : StatsPage(model, StatsModule::disk, parent), m_openHealth(std::move(openHealth))
{
    Panel* volumes = addPanel(L("Volumes"));
    m_volumes = new QVBoxLayout;
    m_volumes->setSpacing(12);
    // Shares the layout with the volume rows, which refresh() adds after it, and shows for as long
    // as the volume list is empty.
    m_waiting = secondaryText(L("Reading volumes…"), TextStyle::callout, volumes);
    m_volumes->addWidget(m_waiting);
    volumes->contentLayout()->addLayout(m_volumes);

    auto* readPanel = new Panel(QString(), this);
    m_read = new StatNumber(L("Read"), readColor(), QStringLiteral("arrow.down.doc.fill"), readPanel);
    readPanel->contentLayout()->addWidget(m_read);
    auto* writePanel = new Panel(QString(), this);
    m_write = new StatNumber(L("Write"), writeColor(), QStringLiteral("square.and.pencil"), writePanel);
    writePanel->contentLayout()->addWidget(m_write);
    stack()->addWidget(statsGrid({readPanel, writePanel}, 2, 16, this));

    Panel* activity = addPanel(L("Activity history"));
    // The chart has two series here, and HistoryChart makes its value pills for a single series
    // only, so the legend is what tells the lines apart.
    activity->contentLayout()->addWidget(new Legend({{L("Read"), readColor()}, {L("Write"), writeColor()}}, activity));
    // No fixed maximum is passed, as rates have no natural upper end. The label drops the fraction
    // and holds negative values at zero: 1536.7 is formatted as 1536 and -3.2 as 0.
    m_chart = new HistoryChart(HistoryChart::pageHeight, std::nullopt,
                               [](double value) { return StatsFormat::rate(std::max(0.0, std::trunc(value))); }, activity);
    activity->contentLayout()->addWidget(m_chart);

    Panel* since = addPanel(L("Since the Mac started"));
    since->contentLayout()->addWidget(statsGrid({chip(L("Read"), readColor()), chip(L("Written"), writeColor())}, 2, 10, since));
    auto* link = new QPushButton(L("Open Disk Health"), since);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; text-align: left; padding: 0; }"));
    connect(link, &QPushButton::clicked, this, [this] { m_openHealth(); });
    since->contentLayout()->addWidget(link, 0, Qt::AlignLeft);
    // Comes last, when every widget that refresh() writes to exists.
    finish();
}

void DiskStatsPage::refresh()
{
    const QList<VolumeInfo>& volumes = m_model.volumes();
    // An unchanged list keeps its widgets, so a refresh that brings only new rates does not
    // rebuild the rows.
    if (volumes != m_shown || m_rowWidgets.isEmpty() != volumes.isEmpty()) {
        m_shown = volumes;
        // Deleting a row also takes it out of the layout. The pointer list is cleared right after,
        // so that no deleted widget is left in it for the next rebuild.
        qDeleteAll(m_rowWidgets);
        m_rowWidgets.clear();
        m_rows.clear();
        for (const VolumeInfo& volume : volumes) {
            const double fraction = StatsTexts::volumeFraction(volume.total, volume.free);
            const QColor color = StatsTexts::fullnessColor(fraction);
            // The same texts and colour feed the widgets below and volumeRows(), so what the tests
            // read is what the row was built from.
            const VolumeRow shown{volume.name, StatsFormat::percent(fraction),
                                  L("%@ free of %@", {formatFileBytes(volume.free), formatFileBytes(volume.total)}), color};
            m_rows.append(shown);
            // Made without a parent; adding it to the layout below gives it one.
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(14);
            auto* ring = new Ring(volumeRing, Ring::pageSpan, Ring::pageLine, row);
            ring->setSegments({{fraction, color}});
            ring->setTexts(shown.percent, QString());
            layout->addWidget(ring);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(6);
            auto* nameRow = new QHBoxLayout;
            nameRow->setSpacing(6);
            auto* symbol = new SymbolView(volume.isInternal ? QStringLiteral("internaldrive.fill")
                                                            : QStringLiteral("externaldrive.fill"),
                                          symbolSize, row);
            symbol->setTint(palette().color(QPalette::PlaceholderText));
            nameRow->addWidget(symbol);
            nameRow->addWidget(plainLabel(volume.name, TextStyle::body, row, QFont::DemiBold));
            nameRow->addStretch();
            texts->addLayout(nameRow);
            QLabel* detail = plainLabel(shown.detail, TextStyle::callout, row);
            makeSecondary(detail);
            texts->addWidget(detail);
            auto* meter = new SegmentedMeter(meterCells, meterHeight, row);
            meter->setFraction(fraction);
            texts->addWidget(meter);
            layout->addLayout(texts, 1);
            m_volumes->addWidget(row);
            m_rowWidgets.append(row);
        }
        // Brings the waiting text back if a list that had volumes becomes empty.
        m_waiting->setVisible(volumes.isEmpty());
    }

    m_read->setValue(StatsFormat::rate(m_model.readRate()));
    m_write->setValue(StatsFormat::rate(m_model.writeRate()));
    m_chart->setSeries({{QStringLiteral("read"), m_model.readHistory().points(), readColor()},
                        {QStringLiteral("write"), m_model.writeHistory().points(), writeColor()}});
    setChip(L("Read"), total(m_model.diskTotals().read));
    setChip(L("Written"), total(m_model.diskTotals().written));
}

bool DiskStatsPage::showsWaitingText() const
{
    // isHidden() looks at the label's own state, so the answer also holds while the page itself is
    // not on screen; isVisible() would be false then.
    return !m_waiting->isHidden();
}

QString DiskStatsPage::readRate() const
{
    return m_read->value();
}

QString DiskStatsPage::writeRate() const
{
    return m_write->value();
}

} // namespace velmora::app
