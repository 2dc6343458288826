#pragma once

#include "Files/SizeNode.h"

#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace velmora::app {

// The disk map tab: a squarified treemap of the node being looked at (at
// most DiskMap::maxTiles tiles, coloured by main file type), the breadcrumb
// back to the root, the side list of the largest children and the footer
// naming the hovered tile. Clicking a folder zooms into it, a file asks for
// its preview, the remainder tile does nothing. Holds its tree; the path
// starts at the root for every tree it is made with.
class DiskMapView : public QWidget {
    Q_OBJECT
public:
    using Preview = std::function<void(const QString& path)>;

    static constexpr int sideListWidth = 260;
    static constexpr int minimumMapHeight = 260;
    static constexpr qsizetype sideListRows = 25;
    // A tile shows its name and size only when strictly larger than this.
    static constexpr double labelMinimumWidth = 60;
    static constexpr double labelMinimumHeight = 28;

    DiskMapView(SizeNode tree, Preview preview, QWidget* parent = nullptr);

    const SizeNode& tree() const { return m_tree; }
    const QList<SizeNode>& path() const { return m_path; }
    // The node shown: the last of the path, or the root.
    const SizeNode& current() const;
    // The tiles of the node shown and their rectangles in the map area.
    const QList<SizeNode>& tiles() const { return m_tiles; }
    QList<QRectF> tileRects() const;
    // The side list: its rows' nodes and the closing line (empty when none).
    QList<SizeNode> sideRows() const;
    QString sideListMore() const;
    // The breadcrumb's button texts (the root's first) and which are enabled.
    QStringList crumbs() const;
    QList<bool> crumbsEnabled() const;
    QString sizeText() const;
    QString footerText() const;
    const std::optional<SizeNode>& hovered() const { return m_hovered; }

    // What a click on a tile or a side-list row does.
    void activate(const SizeNode& node);
    // The breadcrumb: -1 for the root, else the crumb at that position.
    void goTo(int position);
    // The pointer entered or left a tile.
    void hover(const SizeNode& node);
    void leave(const SizeNode& node);

    // The colour of a category on the map.
    static QColor mapColor(FileCategory category);

private:
    void refresh();
    void refreshFooter();

    SizeNode m_tree;
    Preview m_preview;
    QList<SizeNode> m_path;
    std::optional<SizeNode> m_hovered;
    QList<SizeNode> m_tiles;
    QHBoxLayout* m_crumbRow;
    QList<QWidget*> m_crumbWidgets;
    QLabel* m_size;
    QWidget* m_canvas;
    QScrollArea* m_sideScroll;
    QWidget* m_sideList;
    QLabel* m_footer;
};

} // namespace velmora::app
