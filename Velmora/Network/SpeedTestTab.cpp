/*
 * Shows the speed test and lets the user start or cancel it. The buttons only call the model; the
 * model answers with speedChanged, and refresh() then redraws the whole tab from the model's
 * current fields. No test state is kept here apart from the banner on display, so refresh() may
 * run at any time and any number of times.
 */
#include "Network/SpeedTestTab.h"

#include "Design/AdaptiveGrid.h"
#include "Design/Card.h"
#include "Design/NoticeBanner.h"
#include "Design/PrimaryButton.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Network/NetworkModel.h"
#include "Network/NetworkTexts.h"
#include "Network/SpeedGauge.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QLabel>

namespace velmora::app {

namespace {

constexpr int introPadding = 18;
constexpr int buttonExtraHeight = 8;

} // namespace

SpeedTestTab::SpeedTestTab(NetworkModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* intro = new QWidget(this);
    auto* introRow = new QHBoxLayout(intro);
    introRow->setContentsMargins(0, 0, 0, 0);
    introRow->setSpacing(16);
    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    words->addWidget(plainLabel(L("Internet speed"), TextStyle::title3, intro, QFont::DemiBold));
    words->addWidget(secondaryText(L("Measured against %@. Uses up to about 300 MB of data.", {m_model.speedTestServer()}),
                                   TextStyle::callout, intro));
    introRow->addLayout(words, 1);
    m_cancel = new QPushButton(L("Cancel"), intro);
    // Cancelling changes nothing in the tab itself; the buttons swap when the model next reports
    // its state.
    connect(m_cancel, &QPushButton::clicked, &m_model, &NetworkModel::cancelSpeedTest);
    introRow->addWidget(m_cancel, 0, Qt::AlignVCenter);
    m_run = new PrimaryButton(QString(), intro);
    m_run->setIcon(SymbolIcon::icon(QStringLiteral("speedometer"), Qt::white));
    // The button grows from its own preferred height: a hint of 32 would give 40.
    m_run->setMinimumHeight(m_run->sizeHint().height() + buttonExtraHeight);
    connect(m_run, &QPushButton::clicked, &m_model, &NetworkModel::runSpeedTest);
    introRow->addWidget(m_run, 0, Qt::AlignVCenter);
    column->addWidget(card(intro, introPadding));

    // An empty layout that holds the banner's place between the introduction and the tiles, since
    // the banner is created and deleted while the tab is in use.
    m_bannerSlot = new QVBoxLayout;
    column->addLayout(m_bannerSlot);

    // The tiles are created once and reused. An empty result is enough to learn how many are
    // needed, as the number does not depend on the values.
    m_grid = new AdaptiveGrid(minimumTileWidth, tileSpacing, this);
    // One tile per measure, filled in by refresh().
    for (qsizetype i = 0; i < NetworkTexts::gauges(SpeedTestResult(), std::nullopt).size(); ++i) {
        auto* gauge = new SpeedGauge(m_grid);
        m_gauges.append(gauge);
        m_grid->addWidget(gauge);
    }
    column->addWidget(m_grid);

    m_dataUsed = secondaryText(QString(), TextStyle::caption, this);
    column->addWidget(m_dataUsed);
    column->addWidget(secondaryText(L("Guide: 25 Mbit/s is enough for 4K video; 50+ for a family; a ping under 30 ms "
                                      "feels instant in calls and games."),
                                    TextStyle::caption, this));
    column->addStretch(1);

    // Connected to the signal and then called once by hand, so that the tab also shows a test that
    // ran or began before it was built.
    connect(&m_model, &NetworkModel::speedChanged, this, &SpeedTestTab::refresh);
    refresh();
}

void SpeedTestTab::refresh()
{
    const bool running = m_model.speedRunning();
    // Run and cancel share one place in the row, and exactly one of them is left visible.
    m_cancel->setVisible(running);
    m_run->setVisible(!running);
    m_run->setText(NetworkTexts::speedButton(m_model.speed()));

    const std::optional<QString>& error = m_model.speedError();
    // The old banner goes when the error is gone or its text differs. With the same text it stays,
    // so repeated speedChanged signals during one error do not rebuild it.
    if (m_banner && (!error || m_banner->text() != *error)) {
        delete m_banner;
        m_banner = nullptr;
    }
    // Reached with no banner either because there was none or because the block above removed an
    // outdated one. Deleting a widget also takes it out of its layout, so the slot holds one
    // banner at most.
    if (error && !m_banner) {
        m_banner = new NoticeBanner(NoticeBanner::Kind::warning, *error, {}, this);
        // The column already keeps the screen's margins: the banner lines up with the cards.
        m_banner->setInset(false);
        m_bannerSlot->addWidget(m_banner);
    }

    const QList<NetworkTexts::Gauge> gauges = NetworkTexts::gauges(m_model.speed(), m_model.speedPhase());
    // Tiles and values are matched by position; both bounds are checked, so a difference in length
    // leaves tiles unchanged instead of reading past the end.
    for (int i = 0; i < m_gauges.size() && i < gauges.size(); ++i)
        m_gauges[i]->setGauge(gauges[i]);

    const std::optional<QString> used = NetworkTexts::dataUsed(m_model.speed().bytesUsed);
    // Below one byte the text is absent, and the label is hidden and emptied.
    m_dataUsed->setVisible(used.has_value());
    m_dataUsed->setText(used.value_or(QString()));
}

} // namespace velmora::app
