/*
 * Flattens the screen model's leftovers into heading and item rows, and lets the delegate paint
 * them and turn clicks into choices. The choice itself stays in the screen model: a click on a
 * check box goes through setData() to setChosen(), and the box is drawn from chosen() at the next
 * paint. Rows hold copies of the leftovers, so refresh() must run after the screen model's list
 * changes.
 */
#include "Uninstaller/LeftoverListModel.h"

#include "Design/RowPainting.h"
#include "Design/Typography.h"
#include "Uninstaller/LeftoverRow.h"
#include "Uninstaller/UninstallerModel.h"

#include <QMouseEvent>
#include <QPainter>

namespace velmora::app {

namespace {

constexpr int headingHeight = 24;

} // namespace

LeftoverListModel::LeftoverListModel(UninstallerModel& model, QObject* parent)
    : QAbstractListModel(parent)
    , m_model(model)
{
    refresh();
}

int LeftoverListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LeftoverListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole: return row.item ? row.item->path.section(u'/', -1) : title(row.kind);
    case Qt::CheckStateRole:
        if (!row.item)
            return {};
        return m_model.chosen().contains(row.item->path) ? Qt::Checked : Qt::Unchecked;
    default: return {};
    }
}

bool LeftoverListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const AppLeftover* leftover = index.isValid() ? item(index.row()) : nullptr;
    // Headings have no item, so they fall out here and cannot be checked.
    if (role != Qt::CheckStateRole || !leftover)
        return false;
    m_model.setChosen(leftover->path, value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

const AppLeftover* LeftoverListModel::item(int row) const
{
    // Points into m_rows, so it is valid only until refresh() replaces the rows.
    return m_rows[row].item ? &*m_rows[row].item : nullptr;
}

void LeftoverListModel::refresh()
{
    QList<Row> rows;
    // One pass per kind groups the leftovers without a sort. With kinds A and B, the leftovers b1,
    // a1, b2 give heading A, a1, heading B, b1, b2.
    for (AppLeftover::Kind kind : allCases<AppLeftover::Kind>()) {
        bool headed = false;
        for (const AppLeftover& leftover : m_model.leftovers()) {
            if (leftover.kind != kind)
                continue;
            if (!headed)
                rows.append({kind, std::nullopt});
            headed = true;
            rows.append({kind, leftover});
        }
    }
    // The rows do not hold the choice, so a changed check mark alone ends up here: a repaint is
    // enough, and the view keeps its scroll position.
    if (rows == m_rows) {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

QSize LeftoverListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* list = qobject_cast<const LeftoverListModel*>(index.model());
    const bool heading = !list || !list->item(index.row());
    return {option.rect.width(), heading ? headingHeight : LeftoverRow::lines().rowHeight};
}

void LeftoverListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* list = qobject_cast<const LeftoverListModel*>(index.model());
    if (!list)
        return;
    if (const AppLeftover* leftover = list->item(index.row())) {
        LeftoverRow::paint(*painter, option.rect, *leftover,
                           index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked, option);
        return;
    }
    painter->save();
    RowPainting::text(*painter, option.rect.adjusted(0, 4, 0, 0), index.data().toString(),
                      font(TextStyle::caption, QFont::DemiBold), RowPainting::secondary(option.palette),
                      Qt::AlignLeft | Qt::AlignBottom);
    painter->restore();
}

bool LeftoverListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    const auto* list = qobject_cast<const LeftoverListModel*>(index.model());
    if (event->type() != QEvent::MouseButtonRelease || !list || !list->item(index.row()))
        return false;
    const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
    // The clickable area reaches 4 pixels beyond the box on every side: for a row 40 high at the
    // origin the box covers x 8 to 23, and clicks count from 4 to 27.
    if (LeftoverRow::checkRect(option.rect).adjusted(-4, -4, 4, 4).contains(point)) {
        const bool on = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    if (LeftoverRow::revealRect(option.rect).contains(point)) {
        emit revealRequested(list->item(index.row())->path);
        return true;
    }
    // Clicks elsewhere in the row are left to the view.
    return false;
}

} // namespace velmora::app
