#include "Stats/GPUStatsPage.h"

#include "Design/Typography.h"
#include "Stats/HistoryChart.h"
#include "Stats/Panel.h"
#include "Stats/Ring.h"
#include "Stats/StatsFormat.h"
#include "Stats/StatsGrid.h"
#include "Stats/StatsModel.h"
#include "Stats/ValueChip.h"
#include "Store/Localization.h"
#include "Store/NumberText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

QString watts(double value)
{
    return formatDecimal(value, 1) + QStringLiteral(" W");
}
} // namespace

GPUStatsPage::GPUStatsPage(StatsModel& model, QWidget* parent) : StatsPage(model, StatsModule::gpu, parent)
{
    Panel* summary = addPanel();
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    m_ring = new Ring(Ring::pageSize, Ring::pageSpan, Ring::pageLine, summary);
    row->addWidget(m_ring);
    auto* facts = new QVBoxLayout;
    facts->setSpacing(12);
    m_title = plainLabel(QString(), TextStyle::title3, summary, QFont::DemiBold);
    facts->addWidget(m_title);
    facts->addWidget(statsGrid({chip(L("Render")), chip(L("Tiler"), StatsPalette::rose()),
                                chip(L("Frequency"), StatsPalette::sky())},
                               3, 10, summary));
    row->addLayout(facts, 1);
    summary->contentLayout()->addLayout(row);

    Panel* history = addPanel(L("GPU utilisation history"));
    m_chart = new HistoryChart(HistoryChart::pageHeight, 100.0, {}, history);
    history->contentLayout()->addWidget(m_chart);

    const auto small = [this](const QString& title, std::optional<double> maximum, HistoryChart::Label label,
                              HistoryChart*& chart) {
        auto* panel = new Panel(title, this);
        chart = new HistoryChart(HistoryChart::smallHeight, maximum, std::move(label), panel);
        panel->contentLayout()->addWidget(chart);
        return panel;
    };
    stack()->addWidget(statsGrid({small(L("Render utilisation history"), 100.0, {}, m_render),
                                  small(L("Tiler utilisation history"), 100.0, {}, m_tiler),
                                  small(L("GPU power history"), std::nullopt, watts, m_power),
                                  small(L("Neural Engine power history"), std::nullopt, watts, m_ane)},
                                 2, 16, this));

    Panel* details = addPanel(L("Details"));
    details->contentLayout()->addWidget(statsGrid({chip(L("Power"), StatsPalette::amber()), chip(L("Memory in use")),
                                                   chip(L("Neural Engine"), StatsPalette::sky())},
                                                  3, 10, details));
    finish();
}

void GPUStatsPage::refresh()
{
    const std::optional<GPUSample> gpu = m_model.gpu();
    const std::optional<PowerSample>& power = m_model.power();
    const QString dash = QString::fromUtf8(StatsFormat::missing);
    m_ring->setSegments({{gpu ? gpu->utilization : 0.0, StatsPalette::violet()}});
    m_ring->setTexts(gpu ? StatsFormat::percent(gpu->utilization) : dash, L("in use"));
    if (!gpu)
        m_title->setText(m_model.chip());
    else if (!gpu->cores)
        m_title->setText(gpu->name);
    else
        m_title->setText(L("%@ (%@ cores)", {gpu->name, *gpu->cores}));
    setChip(L("Render"), StatsFormat::percent(gpu ? gpu->renderer : std::nullopt));
    setChip(L("Tiler"), StatsFormat::percent(gpu ? gpu->tiler : std::nullopt));
    setChip(L("Frequency"), StatsFormat::megahertz(power ? power->gpuMHz : std::nullopt));
    setChip(L("Power"), StatsFormat::watts(power ? power->gpuWatts : std::nullopt));
    setChip(L("Memory in use"), gpu && gpu->memoryInUse ? StatsFormat::memory(*gpu->memoryInUse) : dash);
    setChip(L("Neural Engine"), StatsFormat::watts(power ? power->aneWatts : std::nullopt));

    m_chart->setSeries({{QString(), m_model.gpuHistory().points(), QColor()}});
    m_render->setSeries({{QString(), m_model.renderHistory().points(), QColor()}});
    m_tiler->setSeries({{QString(), m_model.tilerHistory().points(), StatsPalette::rose()}});
    m_power->setSeries({{QString(), m_model.gpuPowerHistory().points(), StatsPalette::amber()}});
    m_ane->setSeries({{QString(), m_model.aneHistory().points(), StatsPalette::sky()}});
}

QString GPUStatsPage::title() const
{
    return m_title->text();
}

QString GPUStatsPage::ringText() const
{
    return m_ring->centreText();
}

} // namespace velmora::app
