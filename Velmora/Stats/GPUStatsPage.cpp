/*
 * Builds every ring, chip and chart up front, then lets refresh() fill them from the model and
 * hide those without a reading. A missing sample or value travels as an empty optional, which
 * decides both the text and the visibility of its widget. Chips are found by their label, so
 * chip(), setChip() and showChip() must be given the same text. The four small charts are matched
 * by position, so the order in which the constructor makes them has to agree with the arrays in
 * refresh(). The query methods read the widgets' own state back.
 */
#include "Stats/GPUStatsPage.h"

#include "Design/Typography.h"
#include "Stats/HistoryChart.h"
#include "Stats/Panel.h"
#include "Stats/ReflowRow.h"
#include "Stats/Ring.h"
#include "Stats/StatsFormat.h"
#include "Stats/StatsGrid.h"
#include "Stats/StatsModel.h"
#include "Stats/ValueChip.h"
#include "Store/Localization.h"
#include "Store/NumberText.h"
#include "System/GPUMonitor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::app {

namespace {

// Takes a plain number because a chart label is called with a value that exists; the chips use
// StatsFormat::watts, which is given an optional.
QString watts(double value)
{
    return formatDecimal(value, 1) + QStringLiteral(" W");
}
} // namespace

GPUStatsPage::GPUStatsPage(StatsModel& model, QWidget* parent) : StatsPage(model, StatsModule::gpu, parent)
{
    Panel* summary = addPanel();
    m_ring = new Ring(Ring::pageSize, Ring::pageSpan, Ring::pageLine, summary);
    auto* factsPart = new QWidget(summary);
    auto* facts = new QVBoxLayout(factsPart);
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setSpacing(12);
    m_title = plainLabel(QString(), TextStyle::title3, summary, QFont::DemiBold);
    // Device names from pci.ids run long ("Topaz XT [Radeon R7 M260/M265 /
    // …]"): they wrap instead of widening the page.
    m_title->setWordWrap(true);
    facts->addWidget(m_title);
    m_note = secondaryText(QString(), TextStyle::callout, summary);
    facts->addWidget(m_note);
    m_chips = statsGrid({chip(L("Render")), chip(L("Tiler"), StatsPalette::rose()),
                         chip(L("Frequency"), StatsPalette::sky())},
                        3, 10, summary);
    facts->addWidget(m_chips);
    summary->contentLayout()->addWidget(new ReflowRow(m_ring, factsPart, 24, summary));

    m_history = addPanel(L("GPU utilisation history"));
    // The axis gets a fixed maximum of 100, and the empty label makes HistoryChart fall back to
    // its percent label.
    m_chart = new HistoryChart(HistoryChart::pageHeight, 100.0, {}, m_history);
    m_history->contentLayout()->addWidget(m_chart);

    // Makes a titled panel with a small chart, hands the chart back through the reference, and
    // records the panel in m_smallPanels for refresh() and shownPanels().
    const auto small = [this](const QString& title, std::optional<double> maximum, HistoryChart::Label label,
                              HistoryChart*& chart) {
        auto* panel = new Panel(title, this);
        chart = new HistoryChart(HistoryChart::smallHeight, maximum, std::move(label), panel);
        panel->contentLayout()->addWidget(chart);
        m_smallPanels.append(panel);
        return panel;
    };
    // A braced list is evaluated from left to right, so m_smallPanels ends up as render, tiler,
    // power, Neural Engine. refresh() indexes its charts and colours in that order; a chart added
    // or moved here must be added or moved there too.
    m_grid = statsGrid({small(L("Render utilisation history"), 100.0, {}, m_render),
                        small(L("Tiler utilisation history"), 100.0, {}, m_tiler),
                        small(L("GPU power history"), std::nullopt, watts, m_power),
                        small(L("Neural Engine power history"), std::nullopt, watts, m_ane)},
                       2, 16, this);
    stack()->addWidget(m_grid);

    m_details = addPanel(L("Details"));
    m_details->contentLayout()->addWidget(statsGrid({chip(L("Power"), StatsPalette::amber()), chip(L("Memory in use")),
                                                     chip(L("Neural Engine"), StatsPalette::sky())},
                                                    3, 10, m_details));
    finish();
}

void GPUStatsPage::refresh()
{
    const std::optional<GPUSample> gpu = m_model.gpu();
    const std::optional<PowerSample>& power = m_model.power();
    const QList<GPUDevice>& devices = m_model.graphicsDevices();
    const QString dash = QString::fromUtf8(StatsFormat::missing);
    // A sample proves that load is reported. Without one, a device that claims to report it is
    // enough, so the ring is already on show with a dash before its first reading.
    const bool reportsLoad =
        gpu || std::any_of(devices.cbegin(), devices.cend(), [](const GPUDevice& device) { return device.reportsLoad; });
    m_ring->setSegments({{gpu ? gpu->utilization : 0.0, StatsPalette::violet()}});
    m_ring->setTexts(gpu ? StatsFormat::percent(gpu->utilization) : dash, L("in use"));
    m_ring->setVisible(reportsLoad);
    if (gpu)
        m_title->setText(gpu->cores ? L("%@ (%@ cores)", {gpu->name, *gpu->cores}) : gpu->name);
    else if (const std::optional<GPUDevice> shown = GPUMonitor::shownDevice(devices))
        m_title->setText(shown->name); // the device whose readings will follow
    else
        m_title->setText(L("No graphics device"));
    // A sample rules out both notes, since it also makes reportsLoad true. The last case empties
    // the text, which hides the label below.
    if (devices.isEmpty() && !gpu)
        m_note->setText(L("Linux lists no graphics device on this computer, so there is nothing to show here."));
    else if (!reportsLoad)
        m_note->setText(L("The driver of this graphics device does not report how busy it is."));
    else
        m_note->clear();
    m_note->setVisible(!m_note->text().isEmpty());

    // Only what this machine fills is shown: no Linux driver splits render
    // and tiler work, and no neural engine reports its power.
    const std::optional<double> renderer = gpu ? gpu->renderer : std::nullopt;
    const std::optional<double> tiler = gpu ? gpu->tiler : std::nullopt;
    const std::optional<double> megahertz = power ? power->gpuMHz : std::nullopt;
    setChip(L("Render"), StatsFormat::percent(renderer));
    setChip(L("Tiler"), StatsFormat::percent(tiler));
    setChip(L("Frequency"), StatsFormat::megahertz(megahertz));
    showChip(L("Render"), renderer.has_value());
    showChip(L("Tiler"), tiler.has_value());
    showChip(L("Frequency"), megahertz.has_value());
    // Tests whether a value is present, not its size: a tiler reading of 0.0 keeps the group on
    // show. With none of the three the whole grid goes, not just its chips.
    m_chips->setVisible(renderer || tiler || megahertz);

    const std::optional<double> gpuWatts = power ? power->gpuWatts : std::nullopt;
    const std::optional<double> aneWatts = power ? power->aneWatts : std::nullopt;
    const std::optional<std::uint64_t> memory = gpu ? gpu->memoryInUse : std::nullopt;
    setChip(L("Power"), StatsFormat::watts(gpuWatts));
    // The dash is chosen here because StatsFormat::memory is handed the number itself, while the
    // formatters for watts and percent are handed the optional.
    setChip(L("Memory in use"), memory ? StatsFormat::memory(*memory) : dash);
    setChip(L("Neural Engine"), StatsFormat::watts(aneWatts));
    showChip(L("Power"), gpuWatts.has_value());
    showChip(L("Memory in use"), memory.has_value());
    showChip(L("Neural Engine"), aneWatts.has_value());
    m_details->setVisible(gpuWatts || memory || aneWatts);

    m_history->setVisible(reportsLoad);
    m_chart->setSeries({{QString(), m_model.gpuHistory().points(), QColor()}});
    // Same order as m_smallPanels, which the loop below uses as the index into both arrays.
    const std::pair<HistoryChart*, const StatHistory*> charts[] = {
        {m_render, &m_model.renderHistory()},
        {m_tiler, &m_model.tilerHistory()},
        {m_power, &m_model.gpuPowerHistory()},
        {m_ane, &m_model.aneHistory()},
    };
    // The invalid first colour makes HistoryChart use the accent colour, as it does for the main
    // history above.
    const QColor colors[] = {QColor(), StatsPalette::rose(), StatsPalette::amber(), StatsPalette::sky()};
    bool anySmall = false;
    for (qsizetype i = 0; i < m_smallPanels.size(); ++i) {
        charts[i].first->setSeries({{QString(), charts[i].second->points(), colors[i]}});
        // A chart appears with its first reading, so none waits for ever.
        const bool shown = !charts[i].second->isEmpty();
        m_smallPanels[i]->setVisible(shown);
        anySmall = anySmall || shown;
    }
    // Hidden when all four histories are empty, so that an empty grid takes no room on the page.
    m_grid->setVisible(anySmall);
}

QStringList GPUStatsPage::shownPanels() const
{
    QStringList titles;
    if (!m_history->isHidden())
        titles.append(m_history->heading());
    // Hiding the grid leaves the panels' own hidden state unchanged, so both are asked. The
    // summary panel has no heading and is not listed.
    for (const Panel* panel : m_smallPanels)
        if (!panel->isHidden() && !m_grid->isHidden())
            titles.append(panel->heading());
    if (!m_details->isHidden())
        titles.append(m_details->heading());
    return titles;
}

QString GPUStatsPage::note() const
{
    return m_note->isHidden() ? QString() : m_note->text();
}

bool GPUStatsPage::showsRing() const
{
    return !m_ring->isHidden();
}

QString GPUStatsPage::title() const
{
    return m_title->text();
}

QString GPUStatsPage::ringText() const
{
    // The text is set even while the ring is hidden, so a dash here does not tell whether the ring
    // shows; showsRing() does.
    return m_ring->centreText();
}

} // namespace velmora::app
