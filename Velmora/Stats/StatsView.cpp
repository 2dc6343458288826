/*
 * Builds the statistics screen and keeps it in step with the model's current module. A click on a
 * list row only tells the model; the model's moduleChanged signal then leads to showModule, which
 * restyles the rows, updates the header and swaps the page. The view therefore follows a module
 * change from elsewhere in the same way. Show and hide events, and the destructor, pass through
 * claim, which keeps the model's start and stop calls in pairs.
 */
#include "Stats/StatsView.h"

#include "AppModel/AppServices.h"
#include "Design/Typography.h"
#include "Stats/BatteryStatsPage.h"
#include "Stats/BluetoothStatsPage.h"
#include "Stats/CPUStatsPage.h"
#include "Stats/ClockStatsPage.h"
#include "Stats/DiskStatsPage.h"
#include "Stats/GPUStatsPage.h"
#include "Stats/ModuleBadge.h"
#include "Stats/NetworkStatsPage.h"
#include "Stats/RAMStatsPage.h"
#include "Stats/SensorsStatsPage.h"
#include "Stats/ReflowRow.h"
#include "Stats/StatsIntervalMenu.h"
#include "Stats/StatsModel.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

constexpr int listBadge = 24;
constexpr int headerBadge = 34;
constexpr int pageMargin = 24;
constexpr int pageMaxWidth = 980;
constexpr int dotSize = 6;

// Both styles use the same padding and a 1 px border, transparent on the other rows, so a row's
// content does not shift when it becomes the current one.
QString rowStyle(const QColor& accent, bool current)
{
    if (!current)
        return QStringLiteral("QPushButton { text-align: left; padding: 6px 8px; border: 1px solid transparent; "
                              "border-radius: 10px; background: transparent; }");
    QColor fill = accent, border = accent;
    fill.setAlphaF(0.14);
    border.setAlphaF(0.45);
    // HexArgb keeps the alpha set above; the default form of name() would drop it and paint the
    // row in the full accent.
    return QStringLiteral("QPushButton { text-align: left; padding: 6px 8px; border: 1px solid %1; border-radius: 10px; "
                          "background: %2; font-weight: 600; }")
        .arg(border.name(QColor::HexArgb), fill.name(QColor::HexArgb));
}

} // namespace

StatsView::StatsView(AppServices& app, StatsModel& model, QWidget* parent) : QWidget(parent), m_app(app), m_model(model)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* list = new QWidget(this);
    list->setFixedWidth(listWidth);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(10, 10, 10, 10);
    listLayout->setSpacing(4);
    for (StatsModule module : allCases<StatsModule>()) {
        auto* button = new QPushButton(title(module), list);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // This badge exists to be drawn once into the button's icon. It is a child of the button,
        // so it must be hidden afterwards or it would also appear on top of the row.
        auto* badge = new ModuleBadge(module, listBadge, button);
        button->setIcon(QIcon(badge->grab()));
        badge->hide();
        button->setIconSize(QSize(listBadge, listBadge));
        // The current module's dot sits at the row's right end.
        auto* buttonLayout = new QHBoxLayout(button);
        buttonLayout->setContentsMargins(0, 0, 8, 0);
        buttonLayout->addStretch(1);
        auto* dot = new QWidget(button);
        dot->setFixedSize(dotSize, dotSize);
        // Lets a click on the dot fall through to the button beneath it.
        dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        dot->setAttribute(Qt::WA_StyledBackground);
        // A radius of half the side, 6 / 2 = 3, turns the square into a circle.
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                               .arg(accent(module).name())
                               .arg(dotSize / 2));
        buttonLayout->addWidget(dot, 0, Qt::AlignVCenter);
        m_dots.insert(module, dot);
        // The module is captured by value, because the loop variable is gone by the time of a
        // click. The page is not switched here but through moduleChanged.
        connect(button, &QPushButton::clicked, this, [this, module] { m_model.setModule(module); });
        listLayout->addWidget(button);
        m_buttons.insert(module, button);
    }
    listLayout->addStretch();
    row->addWidget(list);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    row->addWidget(divider);

    // The header scrolls with the page; the page block is at most
    // pageMaxWidth wide and centred in the room beside the list.
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget(m_scroll);
    auto* centring = new QHBoxLayout(holder);
    centring->setContentsMargins(0, 0, 0, 0);
    // The block has stretch 1 and the spacers 0, so the block takes the width until its maximum
    // and the spacers share what is left.
    centring->addStretch(0);
    auto* block = new QWidget(holder);
    // The margins are added on top, 980 + 2 × 24 = 1028, so that the content inside them can reach
    // pageMaxWidth.
    block->setMaximumWidth(pageMaxWidth + 2 * pageMargin);
    m_column = new QVBoxLayout(block);
    m_column->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    m_column->setSpacing(18);
    // The interval menu stands beside the titles, or under them where a
    // narrow window does not hold both.
    auto* heading = new QWidget(block);
    auto* header = new QHBoxLayout(heading);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    m_badge = new ModuleBadge(m_model.module(), headerBadge, heading);
    header->addWidget(m_badge);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    m_title = plainLabel(QString(), TextStyle::title2, heading, QFont::Bold);
    m_title->setWordWrap(true);
    m_subtitle = secondaryText(QString(), TextStyle::callout, heading);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_menu = new StatsIntervalMenu(m_model, block);
    auto* headerRow = new ReflowRow(heading, m_menu, header->spacing(), block, Qt::AlignRight | Qt::AlignVCenter);
    headerRow->setFirstKeepsItsPreferredWidth(true);
    m_column->addWidget(headerRow);
    centring->addWidget(block, 1);
    centring->addStretch(0);
    m_scroll->setWidget(holder);
    row->addWidget(m_scroll, 1);

    connect(&m_model, &StatsModel::moduleChanged, this, &StatsView::showModule);
    // The title and subtitle are still empty and no page exists, so the first fill is made by
    // hand. It has to come last, as showModule uses the rows, dots, badge, labels, menu, column
    // and scroll area created above.
    showModule();
}

StatsView::~StatsView()
{
    // Covers a view destroyed while still shown. Once the QWidget destructor runs, the hideEvent
    // override is no longer reached, so the claim has to be given back here.
    claim(false);
}

void StatsView::claim(bool wanted)
{
    // Repeated calls with the same wish do nothing. Two show events in a row start the model once,
    // and the destructor after a hide does not stop it a second time.
    if (wanted == m_claimed)
        return;
    m_claimed = wanted;
    if (wanted)
        m_model.start();
    else
        m_model.stop();
}

void StatsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    claim(true);
}

void StatsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    claim(false);
}

QString StatsView::headerTitle() const
{
    return m_title->text();
}

QString StatsView::headerSubtitle() const
{
    return m_subtitle->text();
}

// The header and row styles are refreshed on each call, but the page is rebuilt only for a
// different module, so a repeated signal keeps the current page and its scroll position.
void StatsView::showModule()
{
    const StatsModule module = m_model.module();
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        it.value()->setStyleSheet(rowStyle(accent(it.key()), it.key() == module));
        m_dots.value(it.key())->setVisible(it.key() == module);
    }
    m_badge->setModule(module);
    m_title->setText(title(module));
    m_subtitle->setText(subtitle(module));
    // The accent is set on the view before the new page is created, so that widgets without a
    // colour of their own, such as ValueChip, can find it.
    setStatsAccent(this, accent(module));
    m_menu->setAccent(accent(module));
    // m_shown is empty at first, so the call from the constructor always builds a page.
    if (m_shown == module)
        return;
    m_shown = module;
    // A new page starts scrolled to the top.
    QWidget* page = nullptr;
    // Pages are created without a parent and get one when added to the column. Each case must
    // create a page, and there is no default branch, so a new module needs its own case here. The
    // disk and network pages also receive a callback that moves the app to the matching sidebar
    // item.
    switch (module) {
    case StatsModule::cpu: page = new CPUStatsPage(m_model); break;
    case StatsModule::gpu: page = new GPUStatsPage(m_model); break;
    case StatsModule::ram: page = new RAMStatsPage(m_model); break;
    case StatsModule::disk:
        page = new DiskStatsPage(m_model, [this] { m_app.setSelection(SidebarItem::diskHealth); });
        break;
    case StatsModule::sensors: page = new SensorsStatsPage(m_model); break;
    case StatsModule::network:
        page = new NetworkStatsPage(m_model, [this] { m_app.setSelection(SidebarItem::network); });
        break;
    case StatsModule::battery: page = new BatteryStatsPage(m_model); break;
    case StatsModule::bluetooth: page = new BluetoothStatsPage(m_model); break;
    case StatsModule::clock: page = new ClockStatsPage(m_model); break;
    }
    // Deleting the old page also takes it out of the layout, so the column never holds two. On the
    // first call m_page is null and the delete does nothing.
    delete m_page;
    m_column->addWidget(page, 1);
    m_page = page;
    m_scroll->verticalScrollBar()->setValue(0);
}

} // namespace velmora::app
