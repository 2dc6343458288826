#pragma once

#include "Health/DiskHealthModel.h"
#include "System/HealthSeverity.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace velmora::app {

class StatTile;

// One disk of the disk health screen on a card: what it is, its status
// badge, its NVMe values as tiles (when it has a log) and its findings.
class DiskCard : public QWidget {
    Q_OBJECT
public:
    // One tile's content.
    struct Tile {
        QString title;
        QString value;
        QString symbol;
        QColor tint;
        bool operator==(const Tile&) const = default;
    };

    static constexpr int minimumTileWidth = 170;
    static constexpr int tileSpacing = 10;

    explicit DiskCard(const DiskHealthModel::Entry& entry, QWidget* parent = nullptr);

    // The summary line: size, internal or external, SSD or hard disk, protocol.
    static QString summary(const DiskInfo& disk);
    // The eight tiles of an NVMe log; none without one.
    static QList<Tile> tiles(const DiskInfo& disk);
    // The badge's text, symbol and colour for the overall severity. A disk
    // without health data of its own is "Unknown" in grey unless a finding
    // (its free space) calls for attention.
    static QString badgeText(HealthSeverity overall, bool hasHealthData = true);
    static QString badgeSymbol(HealthSeverity overall, bool hasHealthData = true);
    static QColor badgeColor(HealthSeverity overall, bool hasHealthData = true);

    QLabel* badge() const { return m_badge; }
    const QList<StatTile*>& tileWidgets() const { return m_tiles; }
    // The title labels of the finding rows, in order.
    const QList<QLabel*>& findingTitles() const { return m_findingTitles; }

private:
    QLabel* m_badge = nullptr;
    QList<StatTile*> m_tiles;
    QList<QLabel*> m_findingTitles;
};

} // namespace velmora::app
