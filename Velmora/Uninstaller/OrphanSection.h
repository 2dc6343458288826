#pragma once

#include "Cleaning/AppLeftover.h"
#include "Design/RowPainting.h"

#include <QAbstractItemModel>
#include <QList>
#include <QStyledItemDelegate>

namespace velmora::app {

class UninstallerModel;

// The leftovers of removed applications as a tree: one top row per group
// (its check box with three states, identifier, kinds and total), its items
// below it. A group's check state is none, some or all of its items chosen;
// setting it chooses every item unless all are chosen, which clears them.
// Main thread only.
class OrphanTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit OrphanTreeModel(UninstallerModel& model, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The group of a top row, else null.
    const OrphanGroup* group(const QModelIndex& index) const;
    // The item of a child row, else null.
    const AppLeftover* item(const QModelIndex& index) const;
    void refresh();

private:
    UninstallerModel& m_model;
    QList<OrphanGroup> m_groups;
};

// The group check box's state: none, some or all items chosen.
Qt::CheckState groupState(const OrphanGroup& group, const QSet<QString>& chosen);
// The kinds present among the group's items: titles once each, in plain
// text order, joined with ", ".
QString kindsLine(const OrphanGroup& group);

// Paints OrphanTreeModel's rows (OrphanSection): group rows and, indented,
// their LeftoverRows; clicks on a check box or the reveal button act.
class OrphanSection : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int groupHeight = 42;
    static constexpr int itemIndent = 8;
    // A group row's two lines (the bundle ID over the kinds) and its height:
    // groupHeight, taller for larger fonts.
    static RowPainting::TwoLines groupLines();

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void revealRequested(const QString& path);
};

} // namespace velmora::app
