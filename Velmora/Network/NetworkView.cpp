/*
 * Builds the network screen from a header with two live rates, a tab bar and a stack of four
 * scrolling pages, and keeps them in step. The numeric value of a Tab is also its index in the bar
 * and in the stack, so the enum, the added tabs and the added pages must share one order. A click
 * on the bar and a call from outside both end in setTab(), which updates the bar, the stack and
 * m_tab together. Rates arrive through the model's ratesChanged signal, and showing or hiding the
 * widget starts or stops the live measurement.
 */
#include "Network/NetworkView.h"

#include "Design/Brand.h"
#include "Design/PageHeader.h"
#include "Design/RowPainting.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Network/ConnectionsTab.h"
#include "Network/DoctorTab.h"
#include "Network/NetworkModel.h"
#include "Network/NetworkTexts.h"
#include "Network/SpeedTestTab.h"
#include "Network/UsageTab.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>

namespace velmora::app {

namespace {

constexpr int tabRowInset = 20;
constexpr int tabRowBelow = 12;
constexpr int rateSpacing = 14;

// `content` in a vertical scroll area, as a column at most
// NetworkView::maximumColumnWidth wide, centred, with margins all round.
QScrollArea* scrolled(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    // The area follows the viewport's width, so texts wrap to it and no horizontal bar is needed.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* area = new QWidget(scroll);
    auto* centring = new QHBoxLayout(area);
    constexpr int m = NetworkView::columnMargin;
    centring->setContentsMargins(m, m, m, m);
    // The page is created without a parent; from here the area owns it, and the scroll area owns
    // the area.
    content->setParent(area);
    content->setMaximumWidth(NetworkView::maximumColumnWidth);
    // The weights 1, 100 and 1 give the column nearly all the width until it reaches its maximum.
    // Beyond that the two stretches share the rest: of 1100 inside the margins, the column takes
    // 900 and each side 100.
    centring->addStretch(1);
    // Aligned to the top, the column is given the height its width needs,
    // so wrapped texts and rows added later never take extra space or squeeze.
    centring->addWidget(content, 100, Qt::AlignTop);
    centring->addStretch(1);
    scroll->setWidget(area);
    return scroll;
}

QString tabText(NetworkView::Tab tab)
{
    switch (tab) {
    case NetworkView::Tab::doctor: return L("Diagnose");
    case NetworkView::Tab::speed: return L("Speed Test");
    case NetworkView::Tab::connections: return L("Connections");
    case NetworkView::Tab::usage: return L("Apps & Usage");
    }
    return {};
}

} // namespace

NetworkView::NetworkView(NetworkModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setWindowTitle(L("Network"));
    auto* rates = new QWidget(this);
    auto* rateRow = new QHBoxLayout(rates);
    rateRow->setContentsMargins(0, 0, 0, 0);
    rateRow->setSpacing(rateSpacing);
    // rate() also sets the label pointer passed to it, so both calls must come before
    // refreshRates(), which writes to those labels.
    rateRow->addWidget(rate(QStringLiteral("arrow.down.circle.fill"), m_downRate, SystemColor::blue()));
    rateRow->addWidget(rate(QStringLiteral("arrow.up.circle.fill"), m_upRate, SystemColor::purple()));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PageHeader(Feature::network, std::nullopt, std::nullopt, rates, this));

    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(tabRowInset, 0, tabRowInset, tabRowBelow);
    m_tabBar = new QTabBar(this);
    m_tabBar->setAccessibleName(L("View"));
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(true);
    // The order must match the enum, as the index is cast back to a Tab. A single & would mark a
    // keyboard shortcut in a tab's text, so it is doubled to be shown as a plain character.
    for (Tab tab : {Tab::doctor, Tab::speed, Tab::connections, Tab::usage})
        m_tabBar->addTab(QString(tabText(tab)).replace(u'&', QStringLiteral("&&")));
    tabRow->addWidget(m_tabBar, 1);
    column->addLayout(tabRow);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    m_pages = new QStackedWidget(this);
    m_doctor = new DoctorTab(m_model);
    m_speed = new SpeedTestTab(m_model);
    m_connections = new ConnectionsTab(m_model);
    m_usage = new UsageTab(m_model);
    // Added in enum order, because setTab() uses the Tab value as the page index.
    for (QWidget* page : std::initializer_list<QWidget*>{m_doctor, m_speed, m_connections, m_usage})
        m_pages->addWidget(scrolled(page, m_pages));
    column->addWidget(m_pages, 1);

    // Connected only after the pages exist: adding the first tab already emits currentChanged, and
    // setTab() needs m_pages and m_usage. The index is -1 when the bar has no current tab.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            setTab(Tab(index));
    });
    connect(&m_model, &NetworkModel::ratesChanged, this, &NetworkView::refreshRates);
    // Fills the labels at once, so they are not blank until the first ratesChanged.
    refreshRates();
}

void NetworkView::setTab(Tab tab)
{
    // Compared before m_tab is overwritten. Choosing the current tab again leaves this false, so
    // appear() does not run a second time.
    const bool changed = tab != m_tab;
    m_tab = tab;
    {
        // Moving the bar would emit currentChanged and enter setTab() again; the block ends with
        // this scope, so later clicks still arrive.
        const QSignalBlocker block(m_tabBar);
        m_tabBar->setCurrentIndex(int(tab));
    }
    m_pages->setCurrentIndex(int(tab));
    if (changed && tab == Tab::usage)
        m_usage->appear();
}

QWidget* NetworkView::rate(const QString& symbol, QLabel*& label, const QColor& color)
{
    auto* box = new QWidget(this);
    box->setToolTip(L("Live traffic on all network connections"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The same font sizes the symbol, draws the label and measures its minimum width, so the three
    // stay matched if the style changes.
    const QFont rateFont = RowPainting::numeric(app::font(TextStyle::callout));
    auto* mark = new SymbolView(symbol, QFontMetrics(rateFont).height(), box);
    mark->setTint(color);
    row->addWidget(mark, 0, Qt::AlignVCenter);
    label = new QLabel(box);
    label->setTextFormat(Qt::PlainText);
    label->setFont(rateFont);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Wide enough for any rate, so the header does not shift as it changes.
    label->setMinimumWidth(QFontMetrics(rateFont).horizontalAdvance(NetworkTexts::rate(888'880'000'000)));
    row->addWidget(label, 0, Qt::AlignVCenter);
    return box;
}

void NetworkView::refreshRates()
{
    m_downRate->setText(NetworkTexts::rate(m_model.downRate()));
    m_upRate->setText(NetworkTexts::rate(m_model.upRate()));
}

void NetworkView::showEvent(QShowEvent* event)
{
    // The model measures live rates from here until hideEvent(); the two calls must stay paired.
    QWidget::showEvent(event);
    m_model.startLive();
}

void NetworkView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_model.stopLive();
}

} // namespace velmora::app
