/*
 * Keeps the raw name and the heading of each leftover kind together in one table, which answers
 * both text lookups and the list of cases, and adds up the sizes in a group.
 */
#include "Cleaning/AppLeftover.h"

#include "Store/Localization.h"

namespace velmora {

namespace {

struct KindText {
    AppLeftover::Kind kind;
    const char* raw;
    const char* title;
};

// textOf() uses the kind's number as an index, so the rows must stand in the order of the enum:
// savedState is 3 and reads the fourth row. A kind inserted in the enum needs its row at the same
// place here.
constexpr KindText kindTexts[] = {
    {AppLeftover::Kind::applicationSupport, "applicationSupport", "App data"},
    {AppLeftover::Kind::caches, "caches", "Caches"},
    {AppLeftover::Kind::preferences, "preferences", "Settings"},
    {AppLeftover::Kind::savedState, "savedState", "Saved window state"},
    {AppLeftover::Kind::containers, "containers", "App container"},
    {AppLeftover::Kind::groupContainers, "groupContainers", "Shared container"},
    {AppLeftover::Kind::logs, "logs", "Logs"},
    {AppLeftover::Kind::webData, "webData", "Web data"},
    {AppLeftover::Kind::cookies, "cookies", "Cookies"},
    {AppLeftover::Kind::launchAgents, "launchAgents", "Background launcher"},
    {AppLeftover::Kind::scripts, "scripts", "App scripts"},
};

const KindText& textOf(AppLeftover::Kind kind)
{
    return kindTexts[int(kind)];
}

} // namespace

QString toRaw(AppLeftover::Kind kind)
{
    return QString::fromLatin1(textOf(kind).raw);
}

template <>
QList<AppLeftover::Kind> allCases<AppLeftover::Kind>()
{
    QList<AppLeftover::Kind> kinds;
    for (const KindText& text : kindTexts)
        kinds.append(text.kind);
    return kinds;
}

QString title(AppLeftover::Kind kind)
{
    return L(textOf(kind).title);
}

qint64 OrphanGroup::totalBytes() const
{
    qint64 total = 0;
    for (const AppLeftover& item : items)
        total += item.sizeBytes;
    return total;
}

} // namespace velmora
