#include "Shell/WidgetPanel.h"

#include "Shell/AppIcon.h"
#include "Shell/Design/Brand.h"
#include "Shell/Design/GridColumns.h"
#include "Shell/Design/SymbolIcon.h"
#include "Shell/Design/Typography.h"
#include "Shell/Widget/WidgetModel.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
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
// Shown while no reading exists for a metric.
const QString noValue = QStringLiteral("—");

QToolButton* iconButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(iconSize, iconSize);
    button->setIconSize(QSize(iconSize - 6, iconSize - 6));
    return button;
}

QIcon symbolIcon(const QString& symbol, const QWidget* widget)
{
    return SymbolIcon::icon(symbol, widget->palette().color(QPalette::ButtonText));
}

} // namespace

WidgetMetricTile::WidgetMetricTile(HealthMetric metric, const QString& value, QWidget* parent)
    : QAbstractButton(parent)
    , m_metric(metric)
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(title(metric));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(2);
    m_value = plainLabel(value, TextStyle::title3, this, QFont::DemiBold);
    m_title = secondaryText(title(metric), TextStyle::caption, this);
    for (QLabel* label : {m_value, m_title}) {
        label->setAlignment(Qt::AlignCenter);
        // Clicks on the texts belong to the tile.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label);
    }
}

QString WidgetMetricTile::value() const
{
    return m_value->text();
}

QSize WidgetMetricTile::sizeHint() const
{
    return layout()->sizeHint();
}

void WidgetMetricTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double opacity = isDown() ? 0.1 : underMouse() ? 0.075 : 0.05;
    painter.setBrush(withOpacity(palette().color(QPalette::WindowText), opacity));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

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
    column->addStretch(1);

    connect(&m_model, &WidgetModel::chosenChanged, this, &WidgetPanel::showChosen);
    showChosen();
    setCustomizing(false);
}

WidgetPanel::~WidgetPanel()
{
    release();
}

QString WidgetPanel::symbol(HealthMetric metric)
{
    switch (metric) {
    case HealthMetric::freeSpace: return QStringLiteral("internaldrive.fill");
    case HealthMetric::ssdTemperature: return QStringLiteral("thermometer.medium");
    case HealthMetric::ssdWear: return QStringLiteral("heart.fill");
    case HealthMetric::battery: return QStringLiteral("battery.75percent");
    case HealthMetric::latency: return QStringLiteral("network");
    case HealthMetric::startup: return QStringLiteral("power");
    case HealthMetric::autoStart: return QStringLiteral("bolt.fill");
    case HealthMetric::crashes: return QStringLiteral("exclamationmark.bubble.fill");
    }
    return {};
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
    for (HealthMetric metric : allCases<HealthMetric>()) {
        auto* box = new QCheckBox(m_choice);
        box->setIcon(symbolIcon(symbol(metric), this));
        // A checkbox does not wrap its text: a title too long for the panel
        // (in some languages) is cut, and its tooltip holds all of it.
        const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box)
            + box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        const int room = panelWidth - 2 * margin - indicator - box->iconSize().width() - choiceSpacing;
        box->setText(box->fontMetrics().elidedText(title(metric), Qt::ElideRight, room));
        box->setToolTip(title(metric));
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
    column->setSpacing(0);
    m_grid = new QGridLayout;
    GridColumns{tileColumns, tileMinimumWidth, gridSpacing}.applyTo(*m_grid);
    m_grid->setVerticalSpacing(gridSpacing);
    column->addLayout(m_grid);
    m_nothingChosen = secondaryText(L("Nothing chosen yet. Press the slider button to pick what to show."),
                                    TextStyle::callout, m_readings);
    column->addWidget(m_nothingChosen);
    return m_readings;
}

void WidgetPanel::showInApp(SidebarItem item, std::optional<HealthMetric> metric)
{
    emit showMainWindow();
    m_model.showInApp(item, metric);
}

bool WidgetPanel::showsChoice() const
{
    return !m_choice->isHidden();
}

void WidgetPanel::setCustomizing(bool customizing)
{
    m_customizing = customizing;
    m_choose->setIcon(symbolIcon(customizing ? QStringLiteral("checkmark") : QStringLiteral("slider.horizontal.3"), this));
    m_choose->setToolTip(customizing ? L("Done") : L("Choose what to show"));
    m_choice->setVisible(customizing);
    m_readings->setVisible(!customizing);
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
        const QSignalBlocker blocker(m_boxes[i]);
        m_boxes[i]->setChecked(chosen.contains(all[i]));
    }
    qDeleteAll(m_tiles);
    m_tiles.clear();
    for (HealthMetric metric : chosen) {
        auto* tile = new WidgetMetricTile(metric, noValue, m_readings);
        connect(tile, &WidgetMetricTile::clicked, this,
                [this, metric] { showInApp(SidebarItem::insights, metric); });
        const int index = static_cast<int>(m_tiles.size());
        m_grid->addWidget(tile, index / tileColumns, index % tileColumns);
        m_tiles.append(tile);
    }
    m_nothingChosen->setVisible(chosen.isEmpty());
}

void WidgetPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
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

void WidgetPanel::release()
{
    if (!m_claimed)
        return;
    m_claimed = false;
    m_model.stopLive();
}

} // namespace velmora::app
