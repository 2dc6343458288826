/*
 * Turns settings, a disk reading, insights and health alerts into the texts, counts and flags of
 * the home screen's cards. The disk reading is kept between refreshes, while the clock, the
 * settings and the insights are asked anew on each call. changed() tells listeners to ask again,
 * and the user's choices leave as navigate() with the page to open.
 */
#include "Shell/HomeModel.h"

#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"

#include <algorithm>

namespace velmora::app {

namespace {
constexpr int morningStartHour = 5;
constexpr int afternoonStartHour = 12;
constexpr int eveningStartHour = 18;
} // namespace

// The first disk reading is taken during construction through m_readDisk, since the parameter has
// been moved from by then. This relies on m_readDisk being declared before m_disk.
HomeModel::HomeModel(SettingsAccess settings, Clock clock, DiskReader readDisk, InsightsReader readInsights,
                     QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_clock(std::move(clock))
    , m_readDisk(std::move(readDisk))
    , m_readInsights(std::move(readInsights))
    , m_disk(m_readDisk())
{
}

QString HomeModel::greeting(const QDateTime& now)
{
    const int hour = now.toLocalTime().time().hour();
    if (hour >= morningStartHour && hour < afternoonStartHour)
        return L("Good morning");
    if (hour >= afternoonStartHour && hour < eveningStartHour)
        return L("Good afternoon");
    // Evening takes all remaining hours, from 18 through midnight to 4, so 4:59 is still evening
    // and 5:00 is morning.
    return L("Good evening");
}

QString HomeModel::greeting() const
{
    return greeting(m_clock());
}

QList<TaskCard> HomeModel::taskCards()
{
    return {
        {Feature::organizer, L("Start sorting"), SidebarItem::organizer},
        {Feature::cleaner, L("Find junk"), SidebarItem::cleaner},
        {Feature::uninstaller, L("Choose an app"), SidebarItem::uninstaller},
        {Feature::mail, L("Open mail"), SidebarItem::mail},
    };
}

FreeSpaceCard HomeModel::freeSpaceCard(const DiskSpace& disk)
{
    FreeSpaceCard card;
    if (!disk.values) {
        card.text = L("Unknown");
        return card;
    }
    const auto& values = *disk.values;
    card.warning = disk.showsWarning();
    card.text = L("%@ free of %@", {formatFileBytes(values.free), formatFileBytes(values.total)});
    card.showsBar = true;
    card.barTotal = std::max<qint64>(values.total, 1);
    // The bar shows used space: 500 in total with 120 free gives 380 of 500. The clamp holds it at
    // 0 if free exceeds the total, and barTotal is at least 1 so that the range is never empty.
    card.barValue = std::clamp<qint64>(values.total - values.free, 0, card.barTotal);
    card.showsFreeUpSpace = card.warning;
    return card;
}

// Counts the roots DirectoryAuthorizer keeps rather than the entries in the list, so the two
// numbers can differ.
FoldersCard HomeModel::foldersCard(const QStringList& authorizedDirectories)
{
    FoldersCard card;
    // The excluded areas do not decide which roots are kept, so none are
    // resolved here: this runs on every redraw of the page.
    card.count = static_cast<int>(DirectoryAuthorizer(authorizedDirectories, QStringList{}).rootPaths().size());
    card.text = card.count > 0 ? Ln("%@ folder(s)", card.count, {card.count}) : L("None yet");
    return card;
}

FoldersCard HomeModel::foldersCard() const
{
    return foldersCard(m_settings.current().authorizedDirectories);
}

std::optional<InsightBanner> HomeModel::insightBanner(const QList<Insight>& insights)
{
    const std::optional<Insight> first = firstNeedingAttention(insights);
    if (!first)
        return std::nullopt;
    InsightBanner banner;
    banner.insight = *first;
    // Counts every other insight, whether or not it needs attention: with four insights the banner
    // says "+3 more".
    banner.others = static_cast<int>(insights.size()) - 1;
    if (banner.others > 0)
        banner.more = L("+%@ more", {banner.others});
    return banner;
}

HealthCard HomeModel::healthCard(const QList<Insight>& insights, const QList<HealthAlert>& alerts)
{
    // Tells whether an insight that needs attention already covers the alert's target, so that one
    // problem is not counted twice. Targets other than these two map to no action and are never
    // treated as covered.
    const auto namedByInsight = [&insights](HealthAlert::Target target) {
        std::optional<Insight::Action> action;
        if (target == HealthAlert::Target::freeUpSpace)
            action = Insight::Action::freeUpSpace;
        else if (target == HealthAlert::Target::diskHealth)
            action = Insight::Action::diskHealth;
        return action && std::any_of(insights.cbegin(), insights.cend(), [&](const Insight& insight) {
                   return needsAttention(insight) && insight.action == *action;
               });
    };
    HealthCard card;
    card.attentionCount = attentionCount(insights);
    for (const HealthAlert& alert : alerts) {
        // Only critical alerts add to the count. With two insights needing attention, one of them
        // about freeing space, a critical alert for freeUpSpace adds nothing and one for an
        // unmatched target makes it 3.
        if (alert.severity == HealthSeverity::critical && !namedByInsight(alert.target))
            ++card.attentionCount;
    }
    card.text = card.attentionCount > 0 ? L("%@ thing(s) to look at", {card.attentionCount}) : L("All good");
    return card;
}

QList<Insight> HomeModel::insights() const
{
    // The reader may be left empty; the cards then see no insights.
    return m_readInsights ? m_readInsights() : QList<Insight>{};
}

void HomeModel::refreshDisk()
{
    // Replaces the kept reading before changed() goes out, so listeners that ask at once get the
    // new figures. The signal is sent even if the figures are the same.
    m_disk = m_readDisk();
    emit changed();
}

void HomeModel::settingsChanged()
{
    emit changed();
}

void HomeModel::insightsChanged()
{
    // Nothing is stored here, because insights() calls the reader each time.
    emit changed();
}

void HomeModel::openInsights()
{
    emit navigate(SidebarItem::insights);
}

void HomeModel::openTask(const TaskCard& card)
{
    emit navigate(card.target);
}

void HomeModel::freeUpSpace()
{
    // Leads to the same page as the "Find junk" task card.
    emit navigate(SidebarItem::cleaner);
}

} // namespace velmora::app
