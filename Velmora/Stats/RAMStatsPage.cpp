/*
 * Builds the memory page once in the constructor and refills it from the model on each refresh.
 * The constructor keeps pointers to the widgets that change; refresh reads one optional memory
 * sample and spreads it over the ring, headline, badge, chips and swap meter, with dashes for the
 * texts when there is no sample. The histories and the process list come from the model
 * separately. Chips are addressed by their localized titles, so a title must be the same where the
 * chip is made and where it is set.
 */
#include "Stats/RAMStatsPage.h"

#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Stats/HistoryChart.h"
#include "Stats/Panel.h"
#include "Stats/ProcessTable.h"
#include "Stats/Ring.h"
#include "Stats/SegmentedMeter.h"
#include "Stats/StatsFormat.h"
#include "Stats/ReflowRow.h"
#include "Stats/StatsGrid.h"
#include "Stats/StatsModel.h"
#include "Stats/StatsTexts.h"
#include "Stats/ValueChip.h"
#include "Store/Localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace velmora::app {

namespace {
constexpr int swapCells = 24;
constexpr double badgeFillOpacity = 0.14;

// One colour per kind of memory, shared by the ring segments and the chips so that the chips serve
// as the ring's legend.
QColor appColor() { return StatsPalette::amber(); }
QColor kernelColor() { return StatsPalette::violet(); }
QColor compressedColor() { return StatsPalette::rose(); }

QString bytes(std::uint64_t count)
{
    return StatsFormat::memory(count);
}
} // namespace

RAMStatsPage::RAMStatsPage(StatsModel& model, QWidget* parent) : StatsPage(model, StatsModule::ram, parent)
{
    Panel* summary = addPanel();
    m_ring = new Ring(Ring::pageSize, Ring::pageSpan, Ring::pageLine, summary);
    auto* factsPart = new QWidget(summary);
    auto* facts = new QVBoxLayout(factsPart);
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setSpacing(12);
    m_headline = plainLabel(QString(), TextStyle::title3, summary, QFont::DemiBold);
    m_badge = new QWidget(summary);
    // The name is what the style sheet selector in refresh matches; renaming it here alone would
    // lose the badge its background.
    m_badge->setObjectName(QStringLiteral("badge"));
    m_badge->setAttribute(Qt::WA_StyledBackground);
    auto* badgeRow = new QHBoxLayout(m_badge);
    badgeRow->setContentsMargins(9, 4, 9, 4);
    badgeRow->setSpacing(4);
    m_badgeSymbol = new SymbolView(QString(), 12, m_badge);
    m_badgeText = plainLabel(QString(), TextStyle::caption, m_badge, QFont::DemiBold);
    badgeRow->addWidget(m_badgeSymbol);
    badgeRow->addWidget(m_badgeText);
    // The badge stands to the right of the headline and drops below it once the row is too narrow
    // for both at their least widths.
    facts->addWidget(new ReflowRow(m_headline, m_badge, 12, factsPart, Qt::AlignRight | Qt::AlignVCenter));
    facts->addWidget(statsGrid({chip(L("Apps"), appColor()), chip(L("Kernel and system"), kernelColor()),
                                chip(L("Compressed"), compressedColor())},
                               3, 10, summary));
    // An outer reflow row around the inner one: on a narrow page the whole block of facts moves
    // under the ring.
    summary->contentLayout()->addWidget(new ReflowRow(m_ring, factsPart, 24, summary));

    Panel* history = addPanel(L("Memory load history"));
    m_chart = new HistoryChart(HistoryChart::pageHeight, 100.0, {}, history);
    history->contentLayout()->addWidget(m_chart);

    // Details and swap are created directly, not through addPanel, because one two-column grid
    // holds them both and joins the stack as a single item.
    auto* details = new Panel(L("Details"), this);
    details->contentLayout()->addWidget(statsGrid({chip(L("Total"), Qt::gray), chip(L("Used")),
                                                   chip(L("Cached files"), StatsPalette::sky()),
                                                   chip(L("Free"), StatsPalette::mint())},
                                                  2, 10, details));
    auto* swap = new Panel(L("Swap"), this);
    m_swap = new UsageBar(swapCells, swap);
    swap->contentLayout()->addWidget(m_swap);
    m_swapNote = secondaryText(QString(), TextStyle::caption, swap);
    swap->contentLayout()->addWidget(m_swapNote);
    // Keeps the meter and its note at the top when the panel is taller than they need.
    swap->contentLayout()->addStretch();
    stack()->addWidget(statsGrid({details, swap}, 2, 16, this));

    Panel* swapHistory = addPanel(L("Swap history"));
    m_swapChart = new HistoryChart(HistoryChart::smallHeight, std::nullopt,
                                   [](double value) { return bytes(std::uint64_t(std::max(0.0, std::trunc(value)))); },
                                   swapHistory);
    m_swapChart->setBinaryMarks(true);
    swapHistory->contentLayout()->addWidget(m_swapChart);

    Panel* top = addPanel(L("Top processes"));
    m_processes = new ProcessTable(ProcessTable::Mode::memory, top);
    top->contentLayout()->addWidget(m_processes);
    finish();
}

void RAMStatsPage::refresh()
{
    const std::optional<MemorySample> memory = m_model.memory();
    const QString dash = QString::fromUtf8(StatsFormat::missing);
    // Doubles as the total for the process bars at the end, so it needs a usable value without a
    // sample too.
    const double scale = memory ? double(memory->total) : 1.0;
    // A sample with a total of zero would divide by zero, so it takes the other branch. With 6, 2
    // and 1 GiB of 16 the fractions are 0.375, 0.125 and 0.0625, which the ring lays end to end
    // over its 270 degrees as 101.25, 33.75 and 16.875.
    if (memory && memory->total > 0) {
        m_ring->setSegments({{double(memory->app) / scale, appColor()},
                             {double(memory->kernel) / scale, kernelColor()},
                             {double(memory->compressed) / scale, compressedColor()}});
    } else {
        // Zero segments draw no arc, which leaves the bare track.
        m_ring->setSegments({{0, appColor()}, {0, kernelColor()}, {0, compressedColor()}});
    }
    m_ring->setTexts(memory ? StatsFormat::percent(memory->usedFraction()) : dash, L("used"));
    m_headline->setText(L("%@ of %@ in use", {memory ? bytes(memory->used()) : dash, memory ? bytes(memory->total) : dash}));

    // Without a sample the badge shows level 1, as it has no dash state.
    const StatsTexts::Badge badge = StatsTexts::pressureBadge(memory ? memory->pressureLevel : 1);
    m_badgeColor = badge.color;
    m_badgeText->setText(badge.text);
    m_badgeSymbol->setSymbol(badge.symbol);
    m_badgeSymbol->setTint(badge.color);
    QColor fill = badge.color;
    fill.setAlphaF(badgeFillOpacity);
    // HexArgb carries the alpha into the style sheet; the plain name() used for the text colour
    // has no alpha part and would give an opaque fill.
    m_badge->setStyleSheet(QStringLiteral("QWidget#badge { background: %1; border-radius: 10px; } QLabel { color: %2; }")
                               .arg(fill.name(QColor::HexArgb), badge.color.name()));

    setChip(L("Apps"), memory ? bytes(memory->app) : dash);
    setChip(L("Kernel and system"), memory ? bytes(memory->kernel) : dash);
    // Compressed memory exists only where zram or zswap is set up.
    showChip(L("Compressed"), memory && memory->hasCompressor);
    // Set even while the chip is hidden, so its text is current when it appears.
    setChip(L("Compressed"), memory ? bytes(memory->compressed) : dash);
    setChip(L("Total"), memory ? bytes(memory->total) : dash);
    setChip(L("Used"), memory ? bytes(memory->used()) : dash);
    setChip(L("Cached files"), memory ? bytes(memory->cached) : dash);
    setChip(L("Free"), memory ? bytes(memory->free()) : dash);

    m_chart->setSeries({{QString(), m_model.memoryHistory().points(), QColor()}});
    // No swap set up means a total of zero, shown as an empty meter; 1 GiB used of 4 gives 0.25.
    const double swapFraction =
        memory && memory->swapTotal > 0 ? double(memory->swapUsed) / double(memory->swapTotal) : 0.0;
    m_swap->set(L("%@ of %@", {memory ? bytes(memory->swapUsed) : dash, memory ? bytes(memory->swapTotal) : dash}),
                swapFraction);
    // An absent sample goes in as nullopt, not 0, which keeps "unknown" apart from "no swap used".
    m_swapNote->setText(StatsTexts::swapExplanation(memory ? std::optional(memory->swapUsed) : std::nullopt,
                                                    memory ? memory->total : 0));
    m_swapChart->setSeries({{QString(), m_model.swapHistory().points(), compressedColor()}});
    m_processes->setProcesses(m_model.topMemory(), scale);
}

// Gives the centre text alone, without the caption under it.
QString RAMStatsPage::ringText() const
{
    return m_ring->centreText();
}

QString RAMStatsPage::headline() const
{
    return m_headline->text();
}

QString RAMStatsPage::badgeText() const
{
    return m_badgeText->text();
}

// Returns the colour kept by refresh, since the widgets hold it merely as a tint and as style
// sheet text.
QColor RAMStatsPage::badgeColor() const
{
    return m_badgeColor;
}

QString RAMStatsPage::swapLabel() const
{
    return m_swap->label();
}

QString RAMStatsPage::swapNote() const
{
    return m_swapNote->text();
}

} // namespace velmora::app
