/*
 * Shows the local time, a list of world clocks with a popup for adding cities, and how long the
 * machine has been running. A one-second timer runs while the page is shown, and its tick()
 * rewrites the texts of the existing rows. Adding or removing a city only writes a new list to the
 * model, whose worldClocksChanged signal leads back to rebuildClocks(). m_clockWidgets and
 * m_clockTimes are parallel lists: index i must mean the same city in both.
 */
#include "Stats/ClockStatsPage.h"

#include "Design/FittedLabel.h"

#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Stats/InfoRow.h"
#include "Stats/Panel.h"
#include "Stats/StatsFormat.h"
#include "Stats/StatsModel.h"
#include "Stats/StatsTexts.h"
#include "Store/InterfaceLocale.h"
#include "Store/Localization.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora::app {

namespace {
constexpr int tickMs = 1000;
constexpr int bigClockSize = 54;
constexpr int pickerWidth = 320;
constexpr int pickerHeight = 360;
constexpr int pickerPadding = 12;
constexpr int removeSymbol = 16;

QString localTimeText(const QDateTime& at, const QLocale& locale)
{
    // The locale's long time form without its zone.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Turns "H:mm:ss t" into "H:mm:ss" and "h:mm:ss AP t" into "h:mm:ss AP". The second removal
    // catches a zone mark that has no plain space before it, and trimmed() below drops a space
    // left at either end.
    format.remove(QLatin1String(" t")).remove(u't');
    return locale.toString(at.time(), format.trimmed());
}

// The full id stays in the text so that zones with the same city name can be told apart.
QString pickerRow(const QString& zoneId)
{
    return StatsTexts::cityName(zoneId) + QStringLiteral(" \u2014 ") + zoneId;
}
} // namespace

ClockStatsPage::ClockStatsPage(StatsModel& model, QWidget* parent) : StatsPage(model, StatsModule::clock, parent)
{
    // Created stopped; showEvent() starts it and hideEvent() stops it.
    m_timer = new QTimer(this);
    m_timer->setInterval(tickMs);
    connect(m_timer, &QTimer::timeout, this, &ClockStatsPage::tick);

    Panel* local = addPanel();
    local->contentLayout()->setSpacing(4);
    // The big clock shrinks its font where a narrow window leaves less room.
    m_time = new FittedLabel(QString(), local);
    QFont big = app::font(TextStyle::title2, QFont::Bold);
    big.setPixelSize(bigClockSize);
    m_time->setFont(big);
    m_time->setNumeric(true, false);
    m_date = secondaryText(QString(), TextStyle::title3, local);
    m_zone = secondaryText(QString(), TextStyle::callout, local);
    local->contentLayout()->addWidget(m_time);
    local->contentLayout()->addWidget(m_date);
    local->contentLayout()->addWidget(m_zone);

    Panel* world = addPanel(L("World clocks"));
    m_clockList = new QVBoxLayout;
    m_clockList->setSpacing(0);
    world->contentLayout()->addLayout(m_clockList);
    m_add = new QPushButton(SymbolIcon::icon(QStringLiteral("plus"), palette().color(QPalette::ButtonText)),
                            L("Add a city…"), world);
    m_add->setFlat(true);
    connect(m_add, &QPushButton::clicked, this, &ClockStatsPage::openPicker);
    world->contentLayout()->addWidget(m_add, 0, Qt::AlignLeft);

    // Qt::Popup makes the frame a window of its own that closes on a click outside it, while the
    // page still owns it as parent.
    m_picker = new QFrame(this, Qt::Popup);
    m_picker->setFrameShape(QFrame::StyledPanel);
    m_picker->setFixedSize(pickerWidth, pickerHeight);
    auto* pickerLayout = new QVBoxLayout(m_picker);
    pickerLayout->setContentsMargins(pickerPadding, pickerPadding, pickerPadding, pickerPadding);
    m_search = new QLineEdit(m_picker);
    m_search->setPlaceholderText(L("Search for a city"));
    m_search->setClearButtonEnabled(true);
    pickerLayout->addWidget(m_search);
    m_zones = new QListWidget(m_picker);
    pickerLayout->addWidget(m_zones);
    // The ids are gathered once, and each search filters this stored list.
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
        m_allZones.append(QString::fromUtf8(id));
    connect(m_search, &QLineEdit::textChanged, this, &ClockStatsPage::fillPicker);
    // The Enter key on a row arrives as itemActivated and a plain click as itemClicked, so both
    // are connected. The id is taken out as a separate string first, because addZone() can empty
    // the list and delete the item.
    connect(m_zones, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { addZone(item->data(Qt::UserRole).toString()); });
    connect(m_zones, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { addZone(item->data(Qt::UserRole).toString()); });

    Panel* machine = addPanel(L("This Mac"));
    m_machineLayout = new QVBoxLayout;
    m_machineLayout->setSpacing(0);
    machine->contentLayout()->addLayout(m_machineLayout);

    connect(&m_model, &StatsModel::worldClocksChanged, this, &ClockStatsPage::rebuildClocks);
    // Needs everything above in place: it ends in tick(), which writes to the local labels and the
    // machine rows.
    rebuildClocks();
    finish();
}

void ClockStatsPage::showEvent(QShowEvent* event)
{
    StatsPage::showEvent(event);
    // The timer first fires a full second after its start, so without this call the page would
    // open with the time it showed when it was hidden.
    tick();
    m_timer->start();
}

void ClockStatsPage::hideEvent(QHideEvent* event)
{
    StatsPage::hideEvent(event);
    m_timer->stop();
}

bool ClockStatsPage::isTicking() const
{
    return m_timer->isActive();
}

void ClockStatsPage::refresh()
{
    tick();
}

void ClockStatsPage::rebuildClocks()
{
    // Deleted later: a row's own remove button may be what changed the list.
    for (QWidget* row : std::as_const(m_clockWidgets)) {
        // Hidden at once because the deletion waits for the event loop; otherwise old and new rows
        // could be seen together.
        row->hide();
        row->deleteLater();
    }
    m_clockWidgets.clear();
    m_clockTimes.clear();
    m_shownZones = m_model.worldClocks();
    for (const QString& id : m_shownZones) {
        const QTimeZone zone(id.toUtf8());
        // An unknown stored zone draws no row and stays in the list.
        if (!zone.isValid())
            continue;
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(plainLabel(StatsTexts::cityName(id), TextStyle::body, row, QFont::Medium));
        QLabel* offset = secondaryText(QString(), TextStyle::caption, row);
        // tick() finds this label in its row by the object name, so the two strings must agree.
        offset->setObjectName(QStringLiteral("offset"));
        offset->setWordWrap(false);
        texts->addWidget(offset);
        layout->addLayout(texts);
        layout->addStretch();
        QLabel* time = plainLabel(QString(), TextStyle::title2, row, QFont::DemiBold);
        layout->addWidget(time);
        auto* remove = new QToolButton(row);
        remove->setAutoRaise(true);
        remove->setIcon(SymbolIcon::icon(QStringLiteral("minus.circle"), palette().color(QPalette::PlaceholderText)));
        remove->setIconSize(QSize(removeSymbol, removeSymbol));
        remove->setToolTip(L("Remove"));
        // The id is captured by value, as the click comes long after this loop has ended.
        connect(remove, &QToolButton::clicked, this, [this, id] { removeZone(id); });
        layout->addWidget(remove);
        m_clockList->addWidget(row);
        // Both lists grow together, and a skipped zone is added to neither, which keeps their
        // indexes matched.
        m_clockWidgets.append(row);
        m_clockTimes.append({id, time});
    }
    // The new time and offset labels are still empty; this fills them without waiting for the
    // timer.
    tick();
}

// Runs from the timer, on refresh, on showing and after a rebuild. One reading of the current time
// serves all the rows, so they cannot disagree about the second or the day.
void ClockStatsPage::tick()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QTimeZone local = QTimeZone::systemTimeZone();
    // Dates, month, weekday and zone names in the interface's language.
    const QLocale locale = interfaceLocale();
    m_time->setText(localTimeText(now, locale));
    m_date->setText(locale.toString(now.date(), QLocale::LongFormat));
    // Asks for the standard-time name all year, so the text does not switch with daylight saving.
    // When Qt has no name for the zone, its id is shown.
    const QString zoneName = local.displayName(QTimeZone::StandardTime, QTimeZone::LongName, locale);
    m_zone->setText(zoneName.isEmpty() ? QString::fromUtf8(local.id()) : zoneName);

    // Refilled on each tick; without clearing, the list would grow by one full set a second.
    m_clockRows.clear();
    for (qsizetype i = 0; i < m_clockTimes.size(); ++i) {
        const auto& [id, time] = m_clockTimes[i];
        // Valid here, since rebuildClocks() lists no row for an invalid zone. The offset is
        // computed for the present moment because it can change with daylight saving.
        const QTimeZone zone(id.toUtf8());
        const QString offset = StatsTexts::offsetText(zone, local, now);
        time->setText(locale.toString(now.toTimeZone(zone).time(), QLocale::ShortFormat));
        if (auto* label = m_clockWidgets[i]->findChild<QLabel*>(QStringLiteral("offset")))
            label->setText(offset);
        m_clockRows.append({StatsTexts::cityName(id), offset});
    }

    const double uptime = m_model.uptime();
    const QString dash = QString::fromUtf8(StatsFormat::missing);
    QString since = dash, running = dash;
    // Zero or less counts as unknown and leaves both rows with the missing sign. Otherwise the
    // start is counted back from now in milliseconds: an uptime of 3600.5 seconds gives 3600500.
    if (uptime > 0) {
        const QDateTime boot = now.addMSecs(-qint64(uptime * 1000));
        since = locale.toString(boot, QLocale::ShortFormat);
        running = StatsFormat::duration(uptime);
    }
    showRows(m_machineLayout, m_machine, {{L("Running since:"), since}, {L("Uptime:"), running}}, this);
}

QList<std::pair<QString, QString>> ClockStatsPage::clockRows() const
{
    return m_clockRows;
}

QString ClockStatsPage::localZoneText() const
{
    return m_zone->text();
}

QString ClockStatsPage::dateText() const
{
    return m_date->text();
}

QList<std::pair<QString, QString>> ClockStatsPage::machineRows() const
{
    return rowTexts(m_machine);
}

// Uses the same search and row text as fillPicker(), but leaves the list widget and search field
// alone.
QStringList ClockStatsPage::pickerRows(const QString& search) const
{
    QStringList rows;
    for (const QString& id : StatsTexts::searchZones(m_allZones, search))
        rows.append(pickerRow(id));
    return rows;
}

void ClockStatsPage::fillPicker()
{
    m_zones->clear();
    for (const QString& id : StatsTexts::searchZones(m_allZones, m_search->text())) {
        // Giving the list as parent already appends the item. The id is stored apart from the
        // visible text, so choosing a row never has to parse it.
        auto* item = new QListWidgetItem(pickerRow(id), m_zones);
        item->setData(Qt::UserRole, id);
    }
}

void ClockStatsPage::openPicker()
{
    // Filled explicitly because opening does not change the search text, so no textChanged signal
    // would do it.
    fillPicker();
    // A popup is placed in screen coordinates, so the button's lower left corner is converted
    // first.
    m_picker->move(m_add->mapToGlobal(QPoint(0, m_add->height())));
    m_picker->show();
    m_search->setFocus();
}

bool ClockStatsPage::isPickerOpen() const
{
    return m_picker->isVisible();
}

void ClockStatsPage::addZone(const QString& zoneId)
{
    QStringList zones = m_model.worldClocks();
    // A city already listed is not added again, but the picker still closes as after a normal
    // choice.
    if (!zones.contains(zoneId)) {
        zones.append(zoneId);
        m_model.setWorldClocks(zones);
    }
    m_picker->hide();
    // Clearing a non-empty search also refills the list through textChanged, so the next opening
    // starts with no filter.
    m_search->clear();
}

void ClockStatsPage::removeZone(const QString& zoneId)
{
    QStringList zones = m_model.worldClocks();
    // Removes all entries with this id, so a duplicate in the stored list goes as well. The row
    // itself disappears through the model's signal.
    zones.removeAll(zoneId);
    m_model.setWorldClocks(zones);
}

} // namespace velmora::app
