/*
 * Presents groups of leftovers as a tree of two levels, with a tri-state check box on each group,
 * and paints and handles clicks on both kinds of row. The tree model keeps a copy of the groups,
 * while the choice lives in the screen model as a set of paths; a group's state is worked out from
 * that set each time it is asked for. A click on a check box goes from the delegate through
 * setData() to the screen model. After the screen model changes, refresh() has to run so that
 * views see the new groups or check marks.
 */
#include "Uninstaller/OrphanSection.h"

#include "Design/RowPainting.h"
#include "Design/Typography.h"
#include "Store/ByteCountFormatter.h"
#include "Uninstaller/LeftoverRow.h"
#include "Uninstaller/UninstallerModel.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace velmora::app {

namespace {

// Child rows carry their group's row + 1 as internal id; top rows carry 0.
constexpr quintptr topRow = 0;

} // namespace

// Counts the group's items whose paths are chosen: of three items, none gives unchecked, one or
// two partially checked and three checked. An empty group counts as unchecked, since the zero test
// comes first.
Qt::CheckState groupState(const OrphanGroup& group, const QSet<QString>& chosen)
{
    const auto count = std::count_if(group.items.begin(), group.items.end(),
                                     [&](const AppLeftover& item) { return chosen.contains(item.path); });
    if (count == 0)
        return Qt::Unchecked;
    return count == group.items.size() ? Qt::Checked : Qt::PartiallyChecked;
}

// Each kind is named once however many items have it, and the names are sorted by their displayed
// text, so the line does not depend on the order of the items.
QString kindsLine(const OrphanGroup& group)
{
    QStringList titles;
    for (const AppLeftover& item : group.items) {
        const QString text = title(item.kind);
        if (!titles.contains(text))
            titles.append(text);
    }
    std::sort(titles.begin(), titles.end());
    return titles.join(QStringLiteral(", "));
}

OrphanTreeModel::OrphanTreeModel(UninstallerModel& model, QObject* parent)
    : QAbstractItemModel(parent)
    , m_model(model)
{
    refresh();
}

QModelIndex OrphanTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_groups.size() ? createIndex(row, 0, topRow) : QModelIndex();
    // Items have no children, and a row past the group's end gets no index.
    if (parent.internalId() != topRow || row >= m_groups[parent.row()].items.size())
        return {};
    // The + 1 keeps the items of group 0 apart from top rows: they carry 1, and item 3 of group 2
    // becomes row 3 with id 3.
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

QModelIndex OrphanTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == topRow)
        return {};
    // Undoes the + 1 of index(), so id 3 leads back to group row 2. The result must equal the
    // index made there for the group, hence column 0 and topRow.
    return createIndex(int(child.internalId() - 1), 0, topRow);
}

int OrphanTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_groups.size());
    return parent.internalId() == topRow ? int(m_groups[parent.row()].items.size()) : 0;
}

int OrphanTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

const OrphanGroup* OrphanTreeModel::group(const QModelIndex& index) const
{
    return index.isValid() && index.internalId() == topRow ? &m_groups[index.row()] : nullptr;
}

const AppLeftover* OrphanTreeModel::item(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == topRow)
        return nullptr;
    // The row is the place within the group; the group itself comes from the id. The pointer holds
    // until refresh() replaces m_groups.
    return &m_groups[int(index.internalId() - 1)].items[index.row()];
}

QVariant OrphanTreeModel::data(const QModelIndex& index, int role) const
{
    if (const OrphanGroup* g = group(index)) {
        if (role == Qt::DisplayRole)
            return g->bundleID;
        if (role == Qt::CheckStateRole)
            return groupState(*g, m_model.chosenOrphans());
    } else if (const AppLeftover* leftover = item(index)) {
        if (role == Qt::DisplayRole)
            return leftover->path.section(u'/', -1);
        if (role == Qt::CheckStateRole)
            return m_model.chosenOrphans().contains(leftover->path) ? Qt::Checked : Qt::Unchecked;
    }
    return {};
}

bool OrphanTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole)
        return false;
    // The value asked for is not used for a group; the new state follows from the current choice.
    if (const OrphanGroup* g = group(index)) {
        // Every item chosen clears the group; none or some chooses all of it.
        m_model.setOrphanGroup(*g, groupState(*g, m_model.chosenOrphans()) != Qt::Checked);
        return true;
    }
    if (const AppLeftover* leftover = item(index)) {
        m_model.setChosenOrphan(leftover->path, value.value<Qt::CheckState>() == Qt::Checked);
        return true;
    }
    return false;
}

void OrphanTreeModel::refresh()
{
    // Groups carry no choice, so a mere change of check marks takes this branch. A tree view then
    // repaints and keeps expanded groups open, which a reset would collapse.
    if (m_model.orphans() == m_groups) {
        if (!m_groups.isEmpty()) {
            emit dataChanged(index(0, 0), index(int(m_groups.size()) - 1, 0));
            // One dataChanged covers only rows under one parent, so every group that has items
            // needs its own.
            for (int row = 0; row < m_groups.size(); ++row) {
                const QModelIndex parent = index(row, 0);
                if (!m_groups[row].items.isEmpty())
                    emit dataChanged(index(0, 0, parent), index(int(m_groups[row].items.size()) - 1, 0, parent));
            }
        }
        return;
    }
    beginResetModel();
    m_groups = m_model.orphans();
    endResetModel();
}

RowPainting::TwoLines OrphanSection::groupLines()
{
    return RowPainting::twoLines(font(TextStyle::body, QFont::Medium), font(TextStyle::caption), 4, 1, groupHeight);
}

QSize OrphanSection::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* tree = qobject_cast<const OrphanTreeModel*>(index.model());
    return {option.rect.width(), tree && tree->group(index) ? groupLines().rowHeight : LeftoverRow::lines().rowHeight};
}

void OrphanSection::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* tree = qobject_cast<const OrphanTreeModel*>(index.model());
    if (!tree)
        return;
    const Qt::CheckState state = index.data(Qt::CheckStateRole).value<Qt::CheckState>();
    if (const AppLeftover* leftover = tree->item(index)) {
        // Indented here and by the same amount in editorEvent(), so that clicks meet the painted
        // box and button.
        LeftoverRow::paint(*painter, option.rect.adjusted(itemIndent, 0, 0, 0), *leftover, state == Qt::Checked, option);
        return;
    }
    const OrphanGroup* group = tree->group(index);
    if (!group)
        return;
    painter->save();
    const QRect row = option.rect;
    const QPalette& palette = option.palette;
    const QRect box = LeftoverRow::checkRect(row);
    RowPainting::checkBox(*painter, box, state, option);
    const QString total = formatFileBytes(group->totalBytes());
    const QFont totalFont = RowPainting::numeric(font(TextStyle::body));
    const int totalWidth = QFontMetrics(totalFont).horizontalAdvance(total) + 4;
    const int right = row.right() - LeftoverRow::spacing;
    RowPainting::text(*painter, QRect(right - totalWidth, row.top(), totalWidth, row.height()), total, totalFont,
                      RowPainting::secondary(palette), Qt::AlignRight | Qt::AlignVCenter);
    const int left = box.right() + LeftoverRow::spacing;
    // The total is measured at its full width first and the two text lines get what remains.
    const int width = right - totalWidth - LeftoverRow::spacing - left;
    const RowPainting::TwoLines lines = groupLines();
    RowPainting::text(*painter, RowPainting::TwoLines::on(lines.first, row, left, width), group->bundleID,
                      font(TextStyle::body, QFont::Medium), palette.color(QPalette::Text));
    RowPainting::text(*painter, RowPainting::TwoLines::on(lines.second, row, left, width), kindsLine(*group),
                      font(TextStyle::caption), RowPainting::secondary(palette));
    painter->restore();
}

bool OrphanSection::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    const auto* tree = qobject_cast<const OrphanTreeModel*>(index.model());
    if (event->type() != QEvent::MouseButtonRelease || !tree)
        return false;
    const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
    const AppLeftover* leftover = tree->item(index);
    const QRect row = leftover ? option.rect.adjusted(itemIndent, 0, 0, 0) : option.rect;
    if (LeftoverRow::checkRect(row).adjusted(-4, -4, 4, 4).contains(point)) {
        // A partly chosen group counts as not on, so a click on it chooses the rest too.
        const bool on = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    // Group rows have no reveal button; a click at that place falls through to the view.
    if (leftover && LeftoverRow::revealRect(row).contains(point)) {
        emit revealRequested(leftover->path);
        return true;
    }
    return false;
}

} // namespace velmora::app
