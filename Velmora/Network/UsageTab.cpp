/*
 * Shows the machine's current rates and the apps that used the network in the last sample. Two
 * separate signals drive it: ratesChanged updates the two tiles, and appsChanged updates the list,
 * its button and the text that replaces an empty list. A sample starts in the model, either from
 * the Measure button or from appear(), and its result comes back through appsChanged.
 */
#include "Network/UsageTab.h"

#include "Design/Brand.h"
#include "Design/Card.h"
#include "Design/SectionTitle.h"
#include "Design/StatTile.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Network/AppTrafficListModel.h"
#include "Network/AppTrafficRowDelegate.h"
#include "Network/NetworkModel.h"
#include "Network/NetworkTexts.h"
#include "Network/RowList.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace velmora::app {

UsageTab::UsageTab(NetworkModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    // The tiles start without values; refreshRates() fills them at the end of the constructor.
    m_down = new StatTile(L("Downloading now"), QString(), QStringLiteral("arrow.down"), SystemColor::blue(), this);
    m_up = new StatTile(L("Uploading now"), QString(), QStringLiteral("arrow.up"), SystemColor::purple(), this);
    tiles->addWidget(m_down, 1);
    tiles->addWidget(m_up, 1);
    column->addLayout(tiles);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(12);
    heading->addWidget(new SectionTitle(L("Apps using the internet (last 2 seconds)"), this), 1);
    m_measure = new QPushButton(this);
    m_measure->setIcon(SymbolIcon::icon(QStringLiteral("arrow.clockwise"), palette().color(QPalette::ButtonText)));
    connect(m_measure, &QPushButton::clicked, &m_model, &NetworkModel::refreshApps);
    heading->addWidget(m_measure);
    column->addLayout(heading);

    m_listCard = new Card(0, this);
    m_apps = new AppTrafficListModel(this);
    m_list = new RowList(m_listCard);
    // The delegate is set before the model, because RowList measures its rows as soon as it gets a
    // model and the row height comes from the delegate.
    m_list->setItemDelegate(new AppTrafficRowDelegate(m_list));
    m_list->setModel(m_apps);
    m_listCard->contentLayout()->addWidget(m_list);
    column->addWidget(m_listCard);
    m_empty = secondaryText(QString(), TextStyle::body, this);
    column->addWidget(m_empty);

    column->addWidget(secondaryText(
        L("macOS shows traffic of your own apps and system services. Nothing is blocked or changed."),
        TextStyle::caption, this));
    column->addStretch(1);

    connect(&m_model, &NetworkModel::ratesChanged, this, &UsageTab::refreshRates);
    connect(&m_model, &NetworkModel::appsChanged, this, &UsageTab::refreshApps);
    // Both run once by hand, as the model may already hold rates and a sample from before the tab
    // existed.
    refreshRates();
    refreshApps();
}

void UsageTab::appear()
{
    // NetworkView calls this when the user switches to the tab. A list that already has apps is
    // kept as it is, and a new sample then waits for the Measure button.
    if (m_model.apps().isEmpty())
        m_model.refreshApps();
}

void UsageTab::refreshRates()
{
    m_down->setValue(NetworkTexts::rate(m_model.downRate()));
    m_up->setValue(NetworkTexts::rate(m_model.upRate()));
}

void UsageTab::refreshApps()
{
    const bool loading = m_model.loadingApps();
    m_measure->setText(loading ? L("Measuring…") : L("Measure"));
    // Disabled while a sample runs, so the button cannot ask for a second one.
    m_measure->setEnabled(!loading);
    const QList<AppTraffic>& apps = m_model.apps();
    m_apps->setApps(apps);
    // The card and the text exclude each other, so the page never shows an empty card. Apps still
    // held by the model stay listed during a new measurement, and then only the button shows that
    // it is running.
    m_listCard->setVisible(!apps.isEmpty());
    m_empty->setVisible(apps.isEmpty());
    // Loading is tested first: after a finished sample without traffic, a new run must show that
    // it is measuring, not the old outcome.
    if (loading)
        m_empty->setText(L("Measuring…"));
    else if (m_model.appsMeasured())
        // A finished sample without traffic says so, rather than asking again.
        m_empty->setText(L("No app sent or received data in the last 2 seconds. Press Measure to look again."));
    else
        m_empty->setText(L("Press Measure to see which apps send or receive data right now."));
}

} // namespace velmora::app
