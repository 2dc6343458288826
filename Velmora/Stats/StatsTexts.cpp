/*
 * Turns battery, network, swap, volume, Bluetooth and time-zone readings into the label texts,
 * colours and symbol names that the statistics pages display. The functions are free and keep no
 * state, so they can be called in any order and the same reading gives the same result in the same
 * interface language. Optional readings are resolved here, mostly to the shared placeholder from
 * StatsFormat, so a row keeps its place when its value is unknown. Colours come from threshold
 * ladders, where the order of the tests decides which band a value falls into.
 */
#include "Stats/StatsTexts.h"

#include "Stats/StatsFormat.h"
#include "Stats/StatsModule.h"
#include "Store/Localization.h"
#include "Store/NumberText.h"
#include "Store/ZoneCityName.h"

#include <algorithm>
#include <cmath>

namespace velmora::app::StatsTexts {

namespace {
constexpr int criticalPressure = 4;
constexpr int warningPressure = 2;
constexpr double coralFrom = 0.85;
constexpr double amberFrom = 0.6;
constexpr int lowBattery = 10;
constexpr int fairBattery = 20;
constexpr int dnsShown = 2;
constexpr int secondsPerHour = 3600;

QString missing()
{
    return QString::fromUtf8(StatsFormat::missing);
}
} // namespace

Badge pressureBadge(int level)
{
    // Levels between the named ones fall to the band below: 3 is shown as high, 1 and 0 as normal,
    // and anything above 4 stays critical. The critical test has to come first, because a critical
    // level also passes the warning test.
    if (level >= criticalPressure)
        return {L("Memory pressure: critical"), StatsPalette::coral(), QStringLiteral("exclamationmark.triangle.fill")};
    if (level >= warningPressure)
        return {L("Memory pressure: high"), StatsPalette::amber(), QStringLiteral("exclamationmark.triangle.fill")};
    return {L("Memory pressure: normal"), StatsPalette::mint(), QStringLiteral("checkmark.seal.fill")};
}

QString swapExplanation(std::optional<std::uint64_t> swapUsed, std::uint64_t installed)
{
    if (!swapUsed)
        return {};
    // With 16 GiB installed the warning starts above 4 GiB of swap; exactly 4 GiB still gets the
    // calm text. The division is in whole bytes.
    if (*swapUsed > installed / 4)
        return L("macOS is moving a lot of memory to the disk. Closing unused apps will make your Mac faster.");
    return L("Swap is disk space macOS uses when memory runs short. A little is normal.");
}

double volumeFraction(qint64 total, qint64 free)
{
    // The floor of 1 keeps an empty reading from dividing by zero: total 0 and free 0 give 0 / 1 =
    // 0. A volume of 500 with 125 free gives 375 / 500 = 0.75, which fullnessColor paints amber.
    return double(total - free) / double(std::max<qint64>(total, 1));
}

QColor fullnessColor(double fraction)
{
    // Tested from the fullest band down, since 0.9 also passes the amber test. Both limits belong
    // to the higher band.
    if (fraction >= coralFrom)
        return StatsPalette::coral();
    if (fraction >= amberFrom)
        return StatsPalette::amber();
    return StatsPalette::mint();
}

QList<std::pair<QString, QString>> connectionRows(const std::optional<NetworkSnapshot>& snapshot)
{
    // Without a snapshot there is no primary interface either, so the rows below test one optional
    // instead of two.
    const std::optional<NetworkInterfaceInfo> primary = snapshot ? snapshot->primary() : std::nullopt;
    QString dns = missing();
    // mid() stops at the end of the list, so a single server is shown alone, while of three
    // servers the first two appear.
    if (snapshot)
        dns = snapshot->dnsServers.mid(0, dnsShown).join(QStringLiteral(", "));
    QList<std::pair<QString, QString>> rows = {
        {L("Interface:"), primary ? primary->displayName : missing()},
        {L("IP address:"), primary && !primary->ipv4.isEmpty() ? primary->ipv4.constFirst() : missing()},
        {L("Router:"), snapshot && snapshot->gateway ? *snapshot->gateway : missing()},
        {L("DNS:"), dns},
    };
    // A link whose network name is unknown still gets both rows, with a text in place of the name.
    if (snapshot && snapshot->wifi) {
        rows.append({L("Wi-Fi:"), snapshot->wifi->ssid ? *snapshot->wifi->ssid : L("Hidden network")});
        rows.append({L("Signal:"), QStringLiteral("%1 dBm").arg(snapshot->wifi->rssi)});
    }
    return rows;
}

QString batteryCaption(const BatteryStatus& battery)
{
    // Charging is tested before mains power, because a battery that charges while plugged in would
    // otherwise be captioned "plugged in".
    if (battery.isCharging)
        return L("charging");
    if (battery.onAC)
        return L("plugged in");
    return L("on battery");
}

QColor batteryLevelColor(int percent)
{
    // Tested from the emptiest band up: 10 is coral, 11 to 20 amber, and 21 or more lime.
    if (percent <= lowBattery)
        return StatsPalette::coral();
    if (percent <= fairBattery)
        return StatsPalette::amber();
    return StatsPalette::lime();
}

QString hoursAndMinutes(int minutes)
{
    // Hours are not wrapped into days, so 1500 minutes become "25:00".
    return QString::asprintf("%d:%02d", minutes / 60, minutes % 60);
}

QList<std::pair<QString, QString>> batteryRows(const BatteryStatus& battery)
{
    const auto duration = [](const std::optional<int>& minutes) {
        return minutes ? hoursAndMinutes(*minutes) : L("Calculating…");
    };
    QList<std::pair<QString, QString>> rows = {
        {L("Power source:"), battery.onAC ? L("Power adapter") : L("Battery")}};
    // Each branch picks the label for the power row appended after them, so the label and the time
    // row describe the same state.
    QString powerLabel;
    if (battery.isCharging) {
        rows.append({L("Time until full:"), duration(battery.minutesToFull)});
        powerLabel = L("Charging power:");
    } else if (battery.onAC) {
        rows.append({L("Time left:"), L("Not charging")});
        powerLabel = L("Charging power:");
    } else {
        rows.append({L("Time left:"), duration(battery.minutesToEmpty)});
        powerLabel = L("Power use:");
    }
    // The sign of the reading is dropped, since the label already says whether power flows in or
    // out: -12.5 W on battery is shown as a positive figure under "Power use:".
    rows.append(
        {powerLabel, battery.watts ? formatDecimal(std::abs(*battery.watts), 2) + QStringLiteral(" W") : missing()});
    if (battery.adapterWatts)
        rows.append({L("Adapter:"), QStringLiteral("%1 W").arg(*battery.adapterWatts)});
    return rows;
}

QList<std::pair<QString, QString>> batteryHealthRows(const BatteryStatus& battery)
{
    return {
        {L("Maximum capacity:"), battery.healthPercent ? QString::number(*battery.healthPercent) + u'%' : missing()},
        {L("Charge cycles:"), battery.cycles ? QString::number(*battery.cycles) : missing()},
        {L("Temperature:"),
         battery.temperature ? formatDecimal(*battery.temperature, 0) + QStringLiteral(" °C") : missing()},
    };
}

QString deviceSymbol(const BluetoothDevice& device)
{
    // Kind and name are searched as one lower-case text, so a device of a vague kind is still
    // recognised by a word in its name. The needles below must stay lower case to match.
    const QString words = (device.kind + u' ' + device.name).toLower();
    // The first match wins, so the order matters: "headphone" contains "phone", and the headphones
    // rule must stay above the phone rule or headphones would get the phone symbol.
    const std::pair<QStringList, const char*> rules[] = {
        {{QStringLiteral("keyboard")}, "keyboard"},
        {{QStringLiteral("mouse")}, "computermouse"},
        {{QStringLiteral("trackpad")}, "rectangle.and.hand.point.up.left"},
        {{QStringLiteral("headphone"), QStringLiteral("airpods"), QStringLiteral("headset")}, "headphones"},
        {{QStringLiteral("speaker")}, "hifispeaker"},
        {{QStringLiteral("phone")}, "iphone"},
    };
    for (const auto& [needles, symbol] : rules)
        for (const QString& needle : needles)
            if (words.contains(needle))
                return QString::fromLatin1(symbol);
    return QStringLiteral("dot.radiowaves.left.and.right");
}

QList<std::pair<QString, int>> batteryParts(const BluetoothDevice& device)
{
    // QMap keeps its keys in code-point order, case-sensitive.
    QList<std::pair<QString, int>> parts;
    for (auto it = device.batteries.cbegin(); it != device.batteries.cend(); ++it) {
        const QString level = QString::number(it.value()) + u'%';
        QString part = it.key();
        // Underscores are stripped from both ends for display, so "_Left_" becomes "Left"; those
        // inside the name stay.
        while (part.startsWith(u'_'))
            part.remove(0, 1);
        while (part.endsWith(u'_'))
            part.chop(1);
        // Tested on the key as it came, before stripping. An empty key or "Main" yields the bare
        // level, such as "80%".
        const bool named = !it.key().isEmpty() && it.key() != QLatin1String("Main");
        // The hardware's part names (Case, Left, Right) are known words,
        // shown in the interface's language; other names as they come.
        parts.append({named ? L(part) + u' ' + level : level, it.value()});
    }
    return parts;
}

QString cityName(const QString& zoneId)
{
    return zoneCityName(zoneId);
}

QString offsetText(const QTimeZone& zone, const QTimeZone& local, const QDateTime& at)
{
    // Comparing both offsets at one instant takes each zone's daylight saving at that moment into
    // account. The result is in seconds, positive when the zone is ahead of the local one.
    const int difference = zone.offsetFromUtc(at) - local.offsetFromUtc(at);
    if (difference == 0)
        return L("Same time as here");
    const double hours = double(difference) / secondsPerHour;
    // Just the plus sign has to be added, as a negative number brings its own minus.
    const QString sign = hours > 0 ? QStringLiteral("+") : QString();
    // Whole hours get no decimals: 3600 s gives "+1", while 19800 s leaves a remainder of 1800 and
    // gives 5.5 with one decimal.
    const QString number = sign + formatDecimal(hours, difference % secondsPerHour == 0 ? 0 : 1);
    return L("%@ h from here", {number});
}

QStringList searchZones(const QStringList& zones, const QString& search)
{
    if (search.isEmpty())
        return zones;
    // Zone identifiers write spaces as underscores, so "new york" is turned into "new_york" to
    // find America/New_York. The city name is compared with the search as typed, since it is a
    // text for display. Matches keep the order of the input list.
    QString needle = search;
    needle.replace(u' ', u'_');
    QStringList found;
    // The identifier, or the city as the interface language names it.
    for (const QString& zone : zones)
        if (zone.contains(needle, Qt::CaseInsensitive) || cityName(zone).contains(search, Qt::CaseInsensitive))
            found.append(zone);
    return found;
}

} // namespace velmora::app::StatsTexts
