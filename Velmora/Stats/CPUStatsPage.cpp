/*
 * Draws the processor's state: a usage ring, named value chips, a history chart, a column per core
 * and a process table. The constructor builds the fixed parts, connects the model's updated signal
 * to refresh() and calls it once for the first picture. Chips are not held by separate members but
 * in one list, where their translated label is the key for writing, hiding and reading them.
 * refresh() also fits the number of core columns to the reading and hides what the machine does
 * not report.
 */
#include "Stats/CPUStatsPage.h"

#include "Design/Typography.h"
#include "Stats/CoreColumn.h"
#include "Stats/HistoryChart.h"
#include "Stats/Panel.h"
#include "Stats/ProcessTable.h"
#include "Stats/ReflowRow.h"
#include "Stats/Ring.h"
#include "Stats/StatsFormat.h"
#include "Stats/StatsGrid.h"
#include "Stats/StatsModel.h"
#include "Stats/ValueChip.h"
#include "Store/Localization.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

// Usage, core load and history are given as shares or percentages of a whole, so the chart and the
// process table share this upper end.
constexpr double percentMaximum = 100;

QColor userColor() { return StatsPalette::mint(); }
QColor systemColor() { return StatsPalette::violet(); }
QColor efficiencyColor() { return StatsPalette::mint(); }
QColor performanceColor() { return StatsPalette::violet(); }

} // namespace

// Derives from QWidget and not from StatsPage like the battery page, so it sets its own accent,
// layout and model connection here.
CPUStatsPage::CPUStatsPage(StatsModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setStatsAccent(this, accent(StatsModule::cpu));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(16);

    // Summary.
    auto* summary = new Panel(QString(), this);
    m_ring = new Ring(Ring::pageSize, Ring::pageSpan, Ring::pageLine, summary);
    auto* factsPart = new QWidget(summary);
    auto* facts = new QVBoxLayout(factsPart);
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setSpacing(12);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(plainLabel(m_model.chip(), TextStyle::title3, summary, QFont::DemiBold));
    nameRow->addStretch();
    m_layout = secondaryText(QString(), TextStyle::caption, summary);
    m_layout->setWordWrap(false); // one line beside the name, as long as it needs
    // The chip name and core split are read once, here; refresh() does not rewrite these labels. A
    // split of 4 and 6 reads "4 efficiency · 6 performance", and without one the label is hidden.
    if (const auto& layout = m_model.coreLayout())
        m_layout->setText(L("%@ efficiency · %@ performance", {layout->efficiency, layout->performance}));
    m_layout->setVisible(m_model.coreLayout().has_value());
    nameRow->addWidget(m_layout);
    facts->addLayout(nameRow);
    facts->addWidget(statsGrid({chip(L("User"), userColor()), chip(L("System"), systemColor()), chip(L("Idle"), Qt::gray)}, 3,
                          10, summary));
    summary->contentLayout()->addWidget(new ReflowRow(m_ring, factsPart, 24, summary));
    page->addWidget(summary);

    auto* history = new Panel(L("Usage history"), this);
    m_chart = new HistoryChart(HistoryChart::pageHeight, percentMaximum, {}, history);
    history->contentLayout()->addWidget(m_chart);
    page->addWidget(history);

    auto* cores = new Panel(L("Cores"), this);
    m_coreRow = new QHBoxLayout;
    m_coreRow->setSpacing(10);
    cores->contentLayout()->addLayout(m_coreRow);
    m_coreKindLegend =
        new Legend({{L("Efficiency cores"), efficiencyColor()}, {L("Performance cores"), performanceColor()}}, cores);
    m_coreKindLegend->setVisible(m_model.coreLayout().has_value());
    cores->contentLayout()->addWidget(m_coreKindLegend);
    page->addWidget(cores);

    auto* load = new Panel(L("Average load"), this);
    load->contentLayout()->addWidget(statsGrid({chip(L("1 min")), chip(L("5 min")), chip(L("15 min"))}, 3, 10, load));
    auto* frequency = new Panel(L("Frequency"), this);
    m_frequencyGrid = statsGrid({chip(L("All")), chip(L("Efficiency"), efficiencyColor()), chip(L("Performance"), performanceColor())},
                           3, 10, frequency);
    frequency->contentLayout()->addWidget(m_frequencyGrid);
    m_notAvailable = secondaryText(L("Not available on this Mac."), TextStyle::callout, frequency);
    frequency->contentLayout()->addWidget(m_notAvailable);
    page->addWidget(statsGrid({load, frequency}, 2, 16, this));

    m_power = new Panel(L("Power"), this);
    m_power->contentLayout()->addWidget(statsGrid({chip(L("Processor"), StatsPalette::amber()), chip(L("Uptime"), Qt::gray)}, 2, 10, m_power));
    page->addWidget(m_power);

    auto* top = new Panel(L("Top processes"), this);
    m_processes = new ProcessTable(ProcessTable::Mode::cpu, top);
    top->contentLayout()->addWidget(m_processes);
    page->addWidget(top);
    page->addStretch();

    connect(&m_model, &StatsModel::updated, this, &CPUStatsPage::refresh);
    // Must stay last: refresh() writes through nearly all the widget pointers, and these are set
    // only by the code above. Calling it now fills the page without waiting for the next update.
    refresh();
}

// The label is also the chip's object name, by which refresh() and the read-back methods find it.
// It therefore has to be unique on this page and come from the same L() text at each use.
ValueChip* CPUStatsPage::chip(const QString& label, QColor color)
{
    auto* chip = new ValueChip(label, color, this);
    chip->setObjectName(label);
    m_chips.append(chip);
    return chip;
}

void CPUStatsPage::refresh()
{
    const std::optional<CPUSample>& cpu = m_model.cpu();
    // Looks a chip up by its translated label. A label that matches no chip changes nothing and
    // gives no error, so a renamed chip must be renamed in both places.
    const auto set = [&](const QString& label, const QString& value) {
        for (ValueChip* c : m_chips)
            if (c->objectName() == label)
                c->setValue(value);
    };
    if (cpu) {
        m_ring->setSegments({{cpu->user, userColor()}, {cpu->system, systemColor()}});
        m_ring->setTexts(StatsFormat::percent(cpu->total), L("in use"));
    } else {
        // Without a sample the ring keeps its two segments, both at zero, and shows the missing
        // sign instead of a percentage.
        m_ring->setSegments({{0, userColor()}, {0, systemColor()}});
        m_ring->setTexts(QString::fromUtf8(StatsFormat::missing), L("in use"));
    }
    set(L("User"), StatsFormat::percent(cpu ? std::optional<double>(cpu->user) : std::nullopt));
    set(L("System"), StatsFormat::percent(cpu ? std::optional<double>(cpu->system) : std::nullopt));
    set(L("Idle"), StatsFormat::percent(cpu ? std::optional<double>(1 - cpu->total) : std::nullopt));
    // A default LoadAverage stands in when there is no sample, so the three load chips go through
    // the same formatter either way. Idle above is derived from the total: a total of 0.3 leaves
    // 0.7.
    const LoadAverage load = cpu ? cpu->load : LoadAverage{};
    set(L("1 min"), StatsFormat::twoDecimals(load.one));
    set(L("5 min"), StatsFormat::twoDecimals(load.five));
    set(L("15 min"), StatsFormat::twoDecimals(load.fifteen));

    m_chart->setSeries({{QString(), m_model.cpuHistory().points(), QColor()}});

    // No sample means an empty list, which removes all core columns below.
    const QList<double> perCore = cpu ? cpu->perCore : QList<double>{};
    // Columns are reused and only the difference is made or removed: going from 8 to 10 cores
    // appends two, going back deletes the last two. Afterwards column i stands for core i, which
    // the loop below relies on.
    while (m_cores.size() < perCore.size()) {
        auto* column = new CoreColumn(this);
        m_coreRow->addWidget(column);
        m_cores.append(column);
    }
    while (m_cores.size() > perCore.size())
        delete m_cores.takeLast();
    for (int i = 0; i < perCore.size(); ++i) {
        const StatsFormat::CoreLabel label = StatsFormat::coreLabel(i, m_model.coreLayout());
        // A core of unknown kind is drawn in mint, which is also the efficiency colour; its label
        // and help text come from coreLabel() all the same.
        const QColor color = !label.known ? StatsPalette::mint() : label.efficiency ? efficiencyColor() : performanceColor();
        m_cores[i]->set(label.shortText, label.help, perCore[i], color);
    }

    const bool available = m_model.powerAvailable();
    // The frequency chips and the notice take turns in one panel. The power panel vanishes whole,
    // and the uptime chip inside it goes too.
    m_frequencyGrid->setVisible(available);
    m_notAvailable->setVisible(!available);
    m_power->setVisible(available);
    // A missing sample and a sample without the wanted field both become nullopt, so the
    // formatters handle one kind of gap.
    const std::optional<PowerSample>& power = m_model.power();
    set(L("All"), StatsFormat::megahertz(power ? power->allCoresMHz : std::nullopt));
    set(L("Efficiency"), StatsFormat::megahertz(power ? power->efficiencyMHz : std::nullopt));
    set(L("Performance"), StatsFormat::megahertz(power ? power->performanceMHz : std::nullopt));
    set(L("Processor"), StatsFormat::watts(power ? power->cpuWatts : std::nullopt));
    // Only what this machine fills: the split by kind of core where the
    // kernel reports two kinds, the processor's power where its energy
    // counters are readable (by root only on most machines).
    const bool hybrid = m_model.coreLayout().has_value();
    // Once true it stays true: readings with no watts, 4 watts and again no watts give false,
    // true, true. It has to be updated before the loop below uses it.
    m_readsWatts = m_readsWatts || (power && power->cpuWatts);
    for (ValueChip* c : m_chips) {
        if (c->objectName() == L("Efficiency") || c->objectName() == L("Performance"))
            c->setVisible(hybrid);
        else if (c->objectName() == L("Processor"))
            c->setVisible(m_readsWatts);
    }
    set(L("Uptime"), StatsFormat::duration(m_model.uptime()));

    m_processes->setProcesses(m_model.topCPU(), percentMaximum);
}

QString CPUStatsPage::ringText() const
{
    return m_ring->centreText();
}

QString CPUStatsPage::chipValue(const QString& label) const
{
    // An unknown label gives an empty string, which differs from the missing sign of a chip that
    // exists but has no value.
    for (ValueChip* c : m_chips)
        if (c->objectName() == label)
            return c->value();
    return {};
}

bool CPUStatsPage::showsChip(const QString& label) const
{
    // Checks the chip's own flag and not its parents. The uptime chip therefore counts as shown
    // even while the power panel around it is hidden.
    for (ValueChip* c : m_chips)
        if (c->objectName() == label)
            return !c->isHidden();
    return false;
}

QStringList CPUStatsPage::coreLabels() const
{
    // Follows the column order, so entry i belongs to core i.
    QStringList labels;
    for (CoreColumn* column : m_cores)
        labels.append(column->shortText());
    return labels;
}

QStringList CPUStatsPage::coreHelps() const
{
    QStringList helps;
    for (CoreColumn* column : m_cores)
        helps.append(column->toolTip());
    return helps;
}

QString CPUStatsPage::layoutText() const
{
    // isVisibleTo(this) asks whether the label would appear if the page were shown, so the result
    // does not depend on the page being on screen.
    return m_layout->isVisibleTo(this) ? m_layout->text() : QString();
}

bool CPUStatsPage::showsPower() const
{
    return m_power->isVisibleTo(this);
}

bool CPUStatsPage::showsCoreKindLegend() const
{
    return m_coreKindLegend->isVisibleTo(this);
}

} // namespace velmora::app
