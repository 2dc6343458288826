/*
 * Builds a fixed-width panel with a header above a body that shows one of three parts: the metric
 * checkboxes, the readings or a waiting spinner. Toggling a box writes to the shared model, whose
 * chosenChanged makes the panel rebuild its tiles; readingChanged refreshes the existing tiles and
 * lets showBody pick the part to show. The panel holds at most one live claim, taken when it is
 * shown and given back when it is hidden or destroyed. Clicks that lead to the main window go
 * through showInApp.
 */
#include "Shell/WidgetPanel.h"

#include "Design/Brand.h"
#include "Design/GridColumns.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Health/LiveBadge.h"
#include "Health/MetricTile.h"
#include "Shell/AppIcon.h"
#include "Shell/Widget/WidgetInsightLine.h"
#include "Shell/Widget/WidgetModel.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>

namespace velmora::app {

namespace {

constexpr int margin = 14;
constexpr int partSpacing = 12;
constexpr int iconSize = 22;
constexpr int tileColumns = 2;
constexpr int gridSpacing = 8;
constexpr int tileMinimumWidth = 10;
constexpr int choiceSpacing = 6;
constexpr QSize spinnerSize{36, 8};

QToolButton* iconButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(iconSize, iconSize);
    // The symbol gets 16 of the button's 22 pixels, which leaves 3 on each side.
    button->setIconSize(QSize(iconSize - 6, iconSize - 6));
    return button;
}

QIcon symbolIcon(const QString& symbol, const QWidget* widget)
{
    return SymbolIcon::icon(symbol, widget->palette().color(QPalette::ButtonText));
}

} // namespace

WidgetPanel::WidgetPanel(WidgetModel& model, bool onDesktop, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_onDesktop(onDesktop)
{
    setFixedWidth(panelWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(partSpacing);
    column->addWidget(buildHeader());
    column->addWidget(buildChoice());
    column->addWidget(buildReadings());
    column->addWidget(buildWaiting());
    column->addStretch(1);

    connect(&m_model, &WidgetModel::chosenChanged, this, &WidgetPanel::showChosen);
    connect(&m_model, &WidgetModel::readingChanged, this, &WidgetPanel::showReading);
    // Both calls need the parts built above: showChosen fills the boxes and the grid, then
    // setCustomizing sets the header button and, through showBody, decides which part is visible
    // first.
    showChosen();
    setCustomizing(false);
}

// Once this destructor has finished, a hide event no longer reaches this class's hideEvent, so a
// claim still held is given back here. The model must therefore outlive the panel.
WidgetPanel::~WidgetPanel()
{
    release();
}

QString WidgetPanel::symbol(HealthMetric metric)
{
    return app::symbol(metric);
}

QWidget* WidgetPanel::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* icon = new QLabel(header);
    icon->setPixmap(appIconPixmap(iconSize, devicePixelRatioF()));
    icon->setFixedSize(iconSize, iconSize);
    row->addWidget(icon);
    // The product name is never translated.
    row->addWidget(plainLabel(QStringLiteral("Quenfold"), TextStyle::headline, header));
    // The badge is made only if the model has its monitor when the panel is built, so setMonitor
    // has to be called before.
    if (HealthMonitor* monitor = m_model.monitor()) {
        m_badge = new LiveBadge(*monitor, true, header);
        row->addWidget(m_badge);
    }
    row->addStretch(1);

    m_choose = iconButton(header);
    connect(m_choose, &QToolButton::clicked, this, [this] { setCustomizing(!m_customizing); });
    m_pin = iconButton(header);
    m_pin->setIcon(symbolIcon(m_onDesktop ? QStringLiteral("pin.slash") : QStringLiteral("pin"), this));
    m_pin->setToolTip(m_onDesktop ? L("Remove from the desktop") : L("Pin to the desktop"));
    connect(m_pin, &QToolButton::clicked, this, [this] {
        if (m_onDesktop)
            emit removeFromDesktop();
        else
            emit pinToDesktop();
    });
    m_open = iconButton(header);
    m_open->setIcon(symbolIcon(QStringLiteral("macwindow"), this));
    m_open->setToolTip(L("Open Quenfold"));
    connect(m_open, &QToolButton::clicked, this, [this] { showInApp(SidebarItem::home); });
    for (QToolButton* button : {m_choose, m_pin, m_open})
        row->addWidget(button);
    return header;
}

QWidget* WidgetPanel::buildChoice()
{
    m_choice = new QWidget(this);
    auto* column = new QVBoxLayout(m_choice);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(choiceSpacing);
    auto* heading = plainLabel(L("Show in the widget"), TextStyle::caption, m_choice, QFont::DemiBold);
    makeSecondary(heading);
    column->addWidget(heading);
    // The boxes are appended in the order of allCases, and showChosen matches them to the metrics
    // by index, so both loops must keep the same order.
    for (HealthMetric metric : allCases<HealthMetric>()) {
        auto* box = new QCheckBox(m_choice);
        box->setIcon(symbolIcon(symbol(metric), this));
        // A checkbox does not wrap its text: a title too long for the panel
        // (in some languages) is cut, and its tooltip holds all of it.
        const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box)
            + box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        // What is left of the row for the text. With an indicator and its spacing of 20 and an
        // icon of 16, it is the panel width less 28 for the margins, 20, 16 and 6, so 70 in all.
        const int room = panelWidth - 2 * margin - indicator - box->iconSize().width() - choiceSpacing;
        box->setText(box->fontMetrics().elidedText(title(metric), Qt::ElideRight, room));
        box->setToolTip(title(metric));
        // The model answers with chosenChanged, which brings this panel back to showChosen as
        // well.
        connect(box, &QCheckBox::toggled, this, [this, metric](bool on) { m_model.setChosen(metric, on); });
        m_boxes.append(box);
        column->addWidget(box);
    }
    return m_choice;
}

QWidget* WidgetPanel::buildReadings()
{
    m_readings = new QWidget(this);
    auto* column = new QVBoxLayout(m_readings);
    column->setContentsMargins(0, 0, 0, 0);
    // Hidden parts take no room and no spacing.
    column->setSpacing(gridSpacing);
    m_insightLine = new WidgetInsightLine(m_readings);
    connect(m_insightLine, &QAbstractButton::clicked, this, [this] { showInApp(SidebarItem::insights); });
    column->addWidget(m_insightLine);
    m_grid = new QGridLayout;
    GridColumns{tileColumns, tileMinimumWidth, gridSpacing}.applyTo(*m_grid);
    m_grid->setVerticalSpacing(gridSpacing);
    column->addLayout(m_grid);
    m_nothingChosen = secondaryText(L("Nothing chosen yet. Press the slider button to pick what to show."),
                                    TextStyle::callout, m_readings);
    column->addWidget(m_nothingChosen);
    return m_readings;
}

QWidget* WidgetPanel::buildWaiting()
{
    m_waiting = new QWidget(this);
    auto* row = new QHBoxLayout(m_waiting);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(choiceSpacing);
    auto* spinner = new QProgressBar(m_waiting);
    // A range from 0 to 0 makes the bar a busy indicator, since the time until the first reading
    // is unknown.
    spinner->setRange(0, 0);
    spinner->setFixedSize(spinnerSize);
    spinner->setTextVisible(false);
    row->addWidget(spinner);
    row->addWidget(secondaryText(L("Reading…"), TextStyle::callout, m_waiting), 1);
    return m_waiting;
}

void WidgetPanel::showInApp(SidebarItem item, std::optional<HealthMetric> metric)
{
    // The window is asked for first, because the model's delay before selecting the metric starts
    // with the next call.
    emit showMainWindow();
    m_model.showInApp(item, metric);
}

QSize WidgetPanel::sizeHint() const
{
    const QSize natural = QWidget::sizeHint();
    // Wrapped text makes the height depend on the width, so the height is computed for the fixed
    // panel width; the plain hint serves only when the layout has no such dependence.
    return {panelWidth, hasHeightForWidth() ? heightForWidth(panelWidth) : natural.height()};
}

bool WidgetPanel::showsChoice() const
{
    // isHidden() gives the part's own state; isVisible() would also be false whenever the panel
    // itself is off screen.
    return !m_choice->isHidden();
}

bool WidgetPanel::showsReadings() const
{
    return !m_readings->isHidden();
}

void WidgetPanel::setCustomizing(bool customizing)
{
    m_customizing = customizing;
    m_choose->setIcon(symbolIcon(customizing ? QStringLiteral("checkmark") : QStringLiteral("slider.horizontal.3"), this));
    m_choose->setToolTip(customizing ? L("Done") : L("Choose what to show"));
    showBody();
}

void WidgetPanel::showBody()
{
    // Exactly one of customizing, readings and waiting is true; with no reading and the choice
    // closed, it is waiting. Below, a part is about to change when isHidden() equals its wanted
    // visibility: hidden but wanted, or shown but not wanted.
    const bool readings = !m_customizing && m_model.reading().has_value();
    const bool waiting = !m_customizing && !readings;
    const std::optional<Insight> warning = m_model.warning();
    // The panel is sized to its content: only a change of what is shown
    // resizes it, not every new reading.
    const bool resize = m_choice->isHidden() == m_customizing || m_readings->isHidden() == readings
        || m_waiting->isHidden() == waiting || m_insightLine->isHidden() == warning.has_value()
        || (warning && *warning != m_insightLine->insight());
    // Must stay after the comparison above: once the line holds the new insight, a changed title
    // could no longer be noticed and the panel would keep its old height.
    if (warning)
        m_insightLine->setInsight(*warning);
    m_choice->setVisible(m_customizing);
    m_readings->setVisible(readings);
    m_waiting->setVisible(waiting);
    m_insightLine->setVisible(warning.has_value());
    if (!resize)
        return;
    // Inside another window it is that window that has to fit the new content; a panel that is its
    // own window adjusts itself.
    if (QWidget* window = this->window(); window && window != this)
        window->adjustSize();
    else
        adjustSize();
}

void WidgetPanel::showChosen()
{
    const QList<HealthMetric> chosen = m_model.chosen();
    const QList<HealthMetric> all = allCases<HealthMetric>();
    for (int i = 0; i < m_boxes.size(); ++i) {
        // Without the blocker setChecked would emit toggled, which stores the choice through
        // setChosen and signals chosenChanged again in the middle of this loop.
        const QSignalBlocker blocker(m_boxes[i]);
        m_boxes[i]->setChecked(chosen.contains(all[i]));
    }
    // Deleting a tile also takes it out of the grid layout, so its cell is free for the new tiles.
    qDeleteAll(m_tiles);
    m_tiles.clear();
    // Read once for all tiles, since each call reads the disk again and the tiles should agree.
    const SystemSnapshot reading = m_model.shownReading();
    for (HealthMetric metric : chosen) {
        auto* tile = new MetricTile(metric, reading, true, m_readings);
        tile->setUnavailableText(m_model.unavailableText(metric));
        tile->setSnapshot(reading);
        connect(tile, &MetricTile::clicked, this,
                [this, metric] { showInApp(SidebarItem::insights, metric); });
        // The count before appending is the new tile's position, filled row by row: the third tile
        // has index 2 and goes to row 1, column 0.
        const int index = static_cast<int>(m_tiles.size());
        m_grid->addWidget(tile, index / tileColumns, index % tileColumns);
        m_tiles.append(tile);
    }
    m_nothingChosen->setVisible(chosen.isEmpty());
}

void WidgetPanel::showReading()
{
    // Without the monitor's reading only the free space is known.
    const SystemSnapshot reading = m_model.shownReading();
    // The tiles stay and only their contents change; which tiles exist is settled in showChosen.
    for (MetricTile* tile : m_tiles) {
        tile->setUnavailableText(m_model.unavailableText(tile->metric()));
        tile->setSnapshot(reading);
    }
    showBody();
}

void WidgetPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The free space is read again each time the panel comes on screen.
    showReading();
    // The flag keeps startLive and stopLive paired even if a second show event arrives without a
    // hide between them.
    if (!m_claimed) {
        m_claimed = true;
        m_model.startLive();
    }
}

void WidgetPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    release();
}

// Does nothing without a claim, so the destructor may call it after hideEvent already has.
void WidgetPanel::release()
{
    if (!m_claimed)
        return;
    m_claimed = false;
    m_model.stopLive();
}

} // namespace velmora::app
