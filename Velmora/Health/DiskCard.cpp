/*
 * Builds one disk's card from a DiskHealthModel::Entry: a header with name and status badge, a
 * grid of value tiles, then one row per finding. The static functions turn a DiskInfo or a
 * severity into plain strings, symbol names and colours without touching a widget, and the
 * constructor lays their results out. A card shows the entry it was built from and has no way to
 * update, so new data needs a new card. The member pointers only give access to child widgets,
 * which Qt's parent tree owns.
 */
#include "Health/DiskCard.h"

#include "Design/AdaptiveGrid.h"
#include "Design/Brand.h"
#include "Design/Card.h"
#include "Design/Feature.h"
#include "Design/SeverityLook.h"
#include "Design/StatTile.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Store/ByteCountFormatter.h"
#include "Store/Localization.h"
#include "Store/NumberText.h"
#include "System/DiskHealthAssessment.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::app {

namespace {

constexpr int cardPadding = 18;
// The eight NVMe tiles fill two even rows at this cap. Four tiles of minimumTileWidth with
// tileSpacing between them take 4 × 170 + 3 × 10 = 710 pixels.
constexpr int maximumTileColumns = 4;
constexpr int headerSymbolSize = 30;
constexpr int findingSymbolSize = 16;
// Both tile limits are compared with >, so they name the last green value: 69 °C is green and 70
// °C orange, 79% used is green and 80% orange.
constexpr int hotTileCelsius = 69;
constexpr int wornTilePercent = 79;
constexpr double badgeFillOpacity = 0.14;

using S = HealthSeverity;

QColor gray()
{
    // fromRgb ignores the alpha byte and gives an opaque colour, so the six digits are enough.
    return QColor::fromRgb(0x8E8E93);
}

// The status badge: text and symbol on a capsule of its colour.
class Badge : public QLabel {
public:
    Badge(const QString& text, const QString& symbol, const QColor& color, QWidget* parent)
        : QLabel(text, parent), m_symbol(symbol), m_color(color)
    {
        setTextFormat(Qt::PlainText);
        // The font is set before fontMetrics() is asked below: the symbol's side is the text
        // height in this font, and paintEvent() measures it the same way.
        setFont(app::font(TextStyle::headline, QFont::DemiBold));
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, color);
        setPalette(palette);
        const int side = fontMetrics().height();
        // The left margin reserves the symbol's place: 12 from the edge, the symbol itself, 6
        // before the text. A font height of 20 gives 12 + 20 + 6 = 38. paintEvent() draws the
        // symbol at the same 12, so the two must change together.
        setContentsMargins(12 + side + 6, 6, 12, 6);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(m_color, badgeFillOpacity));
        const QRectF box = QRectF(rect());
        // A radius of half the height rounds both ends into half circles, whatever the font size.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        const int side = fontMetrics().height();
        SymbolIcon::paint(painter, QRectF(12, (height() - side) / 2.0, side, side), m_symbol, m_color);
        // QLabel::paintEvent() opens its own painter on this widget, which takes one active
        // painter at a time, so this one ends first. The text then lands on top of the capsule.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    QString m_symbol;
    QColor m_color;
};

// True when there is no health data and no finding above info. Relies on HealthSeverity ordering
// good and info below warning and critical. Without health data, info gives true, while a warning
// gives false and keeps its own badge.
bool unknown(HealthSeverity overall, bool hasHealthData)
{
    return !hasHealthData && overall <= S::info;
}

QString count(quint64 value)
{
    return interfaceLocale().toString(qulonglong(value));
}

} // namespace

QString DiskCard::summary(const DiskInfo& disk)
{
    QStringList parts;
    parts << formatFileBytes(disk.sizeBytes) << (disk.isInternal ? L("Internal") : L("External"))
          << (disk.isSolidState ? L("SSD") : L("Hard disk")) << disk.protocolName;
    // An empty protocolName would otherwise leave a dangling separator at the end of the line.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

// An NVMe log takes precedence; the sensor is looked at only without one and gives a single
// temperature tile. With neither, the list is empty and the constructor adds no grid.
QList<DiskCard::Tile> DiskCard::tiles(const DiskInfo& disk)
{
    if (!disk.nvme) {
        // The kernel's sensor alone: the one value it gives.
        if (!disk.sensorCelsius)
            return {};
        const int celsius = *disk.sensorCelsius;
        return {{L("Temperature"), QStringLiteral("%1 °C").arg(celsius), QStringLiteral("thermometer.medium"),
                 celsius > hotTileCelsius ? SystemColor::orange() : SystemColor::green()}};
    }
    const NVMeHealthLog& log = *disk.nvme;
    // The data written in whole bytes (decimal units, as the file style
    // gives them); a count past 64 bits shows the largest one.
    const double written = std::trunc(std::max(0.0, log.bytesWritten));
    // The limit lies just below 2^63 (about 9.223e18), because converting a double that qint64
    // cannot hold is undefined. 9.1e18 is still converted; 9.3e18 shows the maximum.
    const QString writtenText = formatFileBytes(written >= 9.2e18 ? std::numeric_limits<qint64>::max()
                                                                  : qint64(written));
    // percentageUsed may pass 100, so the lifetime is held at zero: 105 used shows 0%, not -5%.
    // Spare blocks turn red on reaching the threshold, not only below it: with a threshold of 10,
    // 11 is teal and 10 red. A single data error is enough for red, while power cycles and power
    // losses stay grey at any count.
    return {
        {L("Temperature"), QStringLiteral("%1 °C").arg(log.temperatureCelsius), QStringLiteral("thermometer.medium"),
         log.temperatureCelsius > hotTileCelsius ? SystemColor::orange() : SystemColor::green()},
        {L("Lifetime left"), QStringLiteral("%1%").arg(std::max(0, 100 - log.percentageUsed)),
         QStringLiteral("heart.fill"),
         log.percentageUsed > wornTilePercent ? SystemColor::orange() : SystemColor::green()},
        {L("Data written"), writtenText, QStringLiteral("square.and.pencil"), SystemColor::blue()},
        {L("Powered on"), L("%@ h", {count(log.powerOnHours)}), QStringLiteral("clock.fill"), SystemColor::purple()},
        {L("Spare blocks"), QStringLiteral("%1%").arg(log.availableSpare), QStringLiteral("square.stack.3d.up.fill"),
         log.availableSpareThreshold < log.availableSpare ? SystemColor::teal() : SystemColor::red()},
        {L("Data errors"), count(log.mediaErrors), QStringLiteral("exclamationmark.triangle.fill"),
         log.mediaErrors != 0 ? SystemColor::red() : SystemColor::green()},
        {L("Power cycles"), count(log.powerCycles), QStringLiteral("power"), gray()},
        {L("Unexpected power losses"), count(log.unsafeShutdowns), QStringLiteral("bolt.slash.fill"), gray()},
    };
}

// Asks unknown() first, because the switch alone would call a disk without data healthy: info
// without data gives "Unknown", info with data "Healthy". badgeSymbol() and badgeColor() choose in
// the same order, so a change of cases belongs in all three.
QString DiskCard::badgeText(HealthSeverity overall, bool hasHealthData)
{
    if (unknown(overall, hasHealthData))
        return L("Unknown");
    switch (overall) {
    case S::good:
    case S::info: return L("Healthy");
    case S::warning: return L("Needs attention");
    case S::critical: return L("Problem");
    }
    // Reached only by a value that matches no case. Having no default lets the compiler warn when
    // an enumerator is added.
    return {};
}

QString DiskCard::badgeSymbol(HealthSeverity overall, bool hasHealthData)
{
    if (unknown(overall, hasHealthData))
        return QStringLiteral("questionmark.circle.fill");
    switch (overall) {
    case S::good:
    case S::info: return QStringLiteral("checkmark.seal.fill");
    case S::warning: return QStringLiteral("exclamationmark.triangle.fill");
    case S::critical: return QStringLiteral("xmark.octagon.fill");
    }
    return {};
}

QColor DiskCard::badgeColor(HealthSeverity overall, bool hasHealthData)
{
    if (unknown(overall, hasHealthData))
        return gray();
    switch (overall) {
    case S::good:
    case S::info: return SystemColor::green();
    case S::warning: return SystemColor::orange();
    case S::critical: return SystemColor::red();
    }
    // An invalid QColor, not a grey one.
    return {};
}

DiskCard::DiskCard(const DiskHealthModel::Entry& entry, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    const DiskInfo& disk = entry.disk;
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    auto* symbol = new SymbolView(disk.isInternal ? QStringLiteral("internaldrive.fill")
                                                  : QStringLiteral("externaldrive.fill"),
                                  headerSymbolSize, content);
    // Index 1 needs the feature's colour list to hold at least two entries.
    symbol->setTint(colors(Feature::diskHealth)[1]);
    header->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    // A long model name wraps beside the badge instead of widening the card.
    QLabel* model = plainLabel(disk.model, TextStyle::title3, content, QFont::DemiBold);
    model->setWordWrap(true);
    names->addWidget(model);
    names->addWidget(secondaryText(summary(disk), TextStyle::callout, content));
    // The stretch gives the names the spare width, while the badge keeps its fixed size at the
    // right edge.
    header->addLayout(names, 1);
    // The severity alone cannot tell a healthy disk from one that reports nothing, so the badge
    // functions take both values.
    const HealthSeverity overall = DiskHealthAssessment::overall(entry.findings);
    const bool known = DiskHealthAssessment::hasHealthData(disk);
    m_badge = new Badge(badgeText(overall, known), badgeSymbol(overall, known), badgeColor(overall, known), content);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    column->addLayout(header);

    const QList<Tile> tileList = tiles(disk);
    if (!tileList.isEmpty()) {
        // As many columns as the card's width holds, so that a narrow window
        // wraps the tiles onto more rows.
        auto* grid = new AdaptiveGrid(minimumTileWidth, tileSpacing, content, maximumTileColumns);
        for (const Tile& t : tileList) {
            // Widgets are appended in the order of tiles(), so an index means the same tile in
            // both lists.
            m_tiles.append(new StatTile(t.title, t.value, t.symbol, t.tint, content));
            grid->addWidget(m_tiles.last());
        }
        column->addWidget(grid);
    }

    auto* findings = new QVBoxLayout;
    findings->setSpacing(10);
    for (const HealthFinding& finding : entry.findings) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* mark = new SymbolView(SeverityLook::of(finding.severity).symbol, findingSymbolSize, content);
        mark->setTint(SeverityLook::of(finding.severity).color);
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* title = plainLabel(finding.title, TextStyle::callout, content, QFont::DemiBold);
        title->setWordWrap(true);
        m_findingTitles.append(title);
        texts->addWidget(title);
        texts->addWidget(secondaryText(finding.detail, TextStyle::callout, content));
        if (finding.advice) {
            auto* adviceRow = new QHBoxLayout;
            adviceRow->setSpacing(6);
            auto* bulb = new SymbolView(QStringLiteral("lightbulb.fill"), findingSymbolSize, content);
            bulb->setTint(SeverityLook::of(finding.severity).color);
            adviceRow->addWidget(bulb, 0, Qt::AlignTop);
            QLabel* advice = plainLabel(*finding.advice, TextStyle::callout, content);
            advice->setWordWrap(true);
            QPalette palette = advice->palette();
            palette.setColor(QPalette::WindowText, SeverityLook::of(finding.severity).color);
            advice->setPalette(palette);
            adviceRow->addWidget(advice, 1);
            texts->addLayout(adviceRow);
        }
        row->addLayout(texts, 1);
        findings->addLayout(row);
    }
    column->addLayout(findings);
    outer->addWidget(card(content, cardPadding));
}

} // namespace velmora::app
