#pragma once

#include "Cleaning/AppLeftover.h"

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

#include <optional>

namespace velmora::app {

class UninstallerModel;

// The selected application's leftovers as the detail pane lists them: a
// heading row per kind that has any (kinds in their declared order), then
// its leftovers in the model's order. The check state of a leftover row is
// its place in the model's choice, and setting it changes that choice.
// Main thread only.
class LeftoverListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit LeftoverListModel(UninstallerModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The leftover of a row; null for a heading.
    const AppLeftover* item(int row) const;
    void refresh();

private:
    struct Row {
        AppLeftover::Kind kind;
        std::optional<AppLeftover> item;
        bool operator==(const Row&) const = default;
    };

    UninstallerModel& m_model;
    QList<Row> m_rows;
};

// Paints LeftoverListModel's rows: headings in small semibold type, leftovers
// as LeftoverRow; clicks on a check box or the reveal button act.
class LeftoverListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void revealRequested(const QString& path);
};

} // namespace velmora::app
