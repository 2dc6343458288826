#pragma once

#include "Files/PlannedMove.h"
#include "Organizer/CleanupCandidate.h"
#include "Organizer/JunkItem.h"

#include <QAbstractListModel>

#include <optional>

namespace velmora::app {

class OrganizerModel;

// One list tab of the Organizer page as a flat list: per group a header row
// followed by the group's rows. Lists the planned moves by destination
// folder, the clean-up candidates by reason or the junk items by kind of the
// model's current report. Groups are built once per report (a report may
// hold hundreds of thousands of rows) as indexes into the report, which the
// model keeps: no item is copied. A change of selection or phase only marks
// the rows as changed, and check states are read from the model's set when a
// row is painted. Main thread; follows the model it is given.
class OrganizerListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { moves, candidates, junk };
    enum class RowKind { header, item };

    struct Group {
        QString title;
        // The badge of the group's first item (candidates and junk).
        std::optional<CleanupConfidence> confidence;
        qsizetype count = 0;
        qint64 bytes = 0;
        // The row of the header; its items follow it.
        int headerRow = 0;
        // Where the group's items lie in the report's moves, candidates or
        // junk items, in row order.
        QList<qsizetype> items;
    };

    OrganizerListModel(Kind kind, OrganizerModel& model, QObject* parent = nullptr);

    Kind kind() const { return m_kind; }
    OrganizerModel& organizer() const { return m_model; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QList<Group>& groups() const { return m_groups; }
    RowKind rowKind(int row) const;
    const Group& groupOf(int row) const;
    const PlannedMove* move(int row) const;
    const CleanupCandidate* candidate(int row) const;
    const JunkItem* junkItem(int row) const;
    // The path of a row's item; empty for a header.
    QString path(int row) const;
    qint64 sizeBytes(int row) const;
    bool isChecked(int row) const;
    void setChecked(int row, bool on);
    // "Select group" (true) and "Clear" (false) of the group of `row`.
    void selectGroup(int row, bool selected);
    // Whether the rows' Trash buttons work (the model is idle).
    bool trashEnabled() const;

    // Every item's path in list order (what the preview can step through).
    QStringList itemPaths() const;

private:
    void rebuild();
    void refreshRows();
    // The index into the report's list of the item of `row`; -1 for a
    // header, a row outside the list or a list of another kind.
    qsizetype itemIndex(int row, Kind kind) const;

    Kind m_kind;
    OrganizerModel& m_model;
    QList<Group> m_groups;
    int m_rows = 0;
};

} // namespace velmora::app
