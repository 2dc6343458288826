/*
 * Turns the report held by OrganizerModel into a flat run of rows and maps a row number back to
 * the report entry behind it. rebuild lays out the groups; groupOf finds the group of a row,
 * itemIndex turns the row into an index into the report, and move, candidate and junkItem fetch
 * the entry. Edits take a round trip: setData calls setChecked, which changes the selection in
 * OrganizerModel, whose selectionChanged signal comes back to refreshRows, and the view then reads
 * the new check states. The row layout is therefore tied to one report and has to be rebuilt
 * whenever that report is replaced.
 */
#include "Organizer/OrganizerListModel.h"

#include "Files/DiskSpace.h"
#include "Organizer/OrganizationReport.h"
#include "Organizer/OrganizerModel.h"
#include "Store/CountedText.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"

#include <algorithm>

namespace velmora::app {

namespace {

// Without a slash lastIndexOf gives -1, so mid(0) returns the whole text; "/a/b.txt" gives
// "b.txt".
QString fileName(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

OrganizerListModel::OrganizerListModel(Kind kind, OrganizerModel& model, QObject* parent)
    : QAbstractListModel(parent), m_kind(kind), m_model(model)
{
    // The model may already hold a report, for which no further reportChanged would arrive.
    rebuild();
    connect(&m_model, &OrganizerModel::reportChanged, this, &OrganizerListModel::rebuild);
    connect(&m_model, &OrganizerModel::selectionChanged, this, &OrganizerListModel::refreshRows);
    connect(&m_model, &OrganizerModel::phaseChanged, this, &OrganizerListModel::refreshRows);
}

void OrganizerListModel::rebuild()
{
    // The reset encloses the whole change, because views must drop their old indexes before the
    // row numbers get a new meaning.
    beginResetModel();
    m_groups.clear();
    m_rows = 0;
    const std::optional<OrganizationReport>& report = m_model.report();
    // Closes a group and gives it the next free rows. The count is taken before the move empties
    // the group. Groups of 3 and 2 items get their headers at rows 0 and 4, and m_rows ends at 7.
    auto place = [this](Group& group) {
        group.count = group.items.size();
        group.headerRow = m_rows;
        m_rows += int(group.count) + 1;
        m_groups.append(std::move(group));
    };
    if (report) {
        switch (m_kind) {
        case Kind::moves:
            for (FolderMoveIndexes& folder : report->moveIndexesByFolder()) {
                Group group;
                group.title = Ln("%@ — %@ file(s)", folder.moves.size(),
                                 {DirectoryAuthorizer::abbreviateTilde(folder.folder), folder.moves.size()});
                // The sizes are summed before the index list is moved into the group, which leaves
                // folder.moves without its content.
                for (const qsizetype index : folder.moves)
                    group.bytes += report->moves[index].sizeBytes;
                group.items = std::move(folder.moves);
                place(group);
            }
            break;
        case Kind::candidates:
            for (ReasonCandidateIndexes& reason : report->candidateIndexesByReason()) {
                Group group;
                group.title = title(reason.reason);
                // The first item stands for the group's badge; the test is needed because first()
                // requires a non-empty list.
                if (!reason.candidates.isEmpty())
                    group.confidence = report->candidates[reason.candidates.first()].confidence;
                group.bytes = DiskSpaceTally::of(
                    reason.candidates, [&](qsizetype index) { return report->candidates[index].space(); });
                group.items = std::move(reason.candidates);
                place(group);
            }
            break;
        case Kind::junk:
            // The junk part of a report is optional; without it the list stays empty.
            if (report->junk) {
                for (JunkGroupIndexes& kind : report->junk->indexesByKind()) {
                    Group group;
                    group.title = title(kind.kind);
                    if (!kind.items.isEmpty())
                        group.confidence = report->junk->items[kind.items.first()].confidence;
                    for (const qsizetype index : kind.items)
                        group.bytes += report->junk->items[index].sizeBytes;
                    group.items = std::move(kind.items);
                    place(group);
                }
            }
            break;
        }
    }
    endResetModel();
}

// An empty list is skipped because index(-1) would be no valid end of the range. Only the check
// state is announced, since a selection leaves titles and layout as they are.
void OrganizerListModel::refreshRows()
{
    // One signal for the whole range: the view repaints only what it shows.
    if (m_rows > 0)
        emit dataChanged(index(0), index(m_rows - 1), {Qt::CheckStateRole});
}

int OrganizerListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : m_rows;
}

// Binary search over the ascending header rows. The row must lie in the list: the first header is
// at row 0, so for such a row the search ends past the first group and the step back is valid.
// With headers at 0 and 4, row 3 finds the second group and steps back to the first. The reference
// holds until the next rebuild.
const OrganizerListModel::Group& OrganizerListModel::groupOf(int row) const
{
    // The last group whose header is at or above `row`.
    auto found = std::upper_bound(m_groups.cbegin(), m_groups.cend(), row,
                                  [](int r, const Group& group) { return r < group.headerRow; });
    return *(found - 1);
}

OrganizerListModel::RowKind OrganizerListModel::rowKind(int row) const
{
    return groupOf(row).headerRow == row ? RowKind::header : RowKind::item;
}

qsizetype OrganizerListModel::itemIndex(int row, Kind kind) const
{
    // The range is tested before rowKind, which relies on groupOf and so needs an existing row.
    if (m_kind != kind || row < 0 || row >= m_rows || rowKind(row) != RowKind::item)
        return -1;
    const Group& group = groupOf(row);
    // The extra 1 skips the header: with the header at row 4, row 6 is items[1].
    return group.items[row - group.headerRow - 1];
}

const PlannedMove* OrganizerListModel::move(int row) const
{
    const qsizetype index = itemIndex(row, Kind::moves);
    const std::optional<OrganizationReport>& report = m_model.report();
    // The index is tested against the report as it is now, because OrganizerModel replaces the
    // report before its signal reaches rebuild. The pointer leads into that report and must not be
    // kept beyond it.
    return index >= 0 && report && index < report->moves.size() ? &report->moves[index] : nullptr;
}

const CleanupCandidate* OrganizerListModel::candidate(int row) const
{
    const qsizetype index = itemIndex(row, Kind::candidates);
    const std::optional<OrganizationReport>& report = m_model.report();
    return index >= 0 && report && index < report->candidates.size() ? &report->candidates[index] : nullptr;
}

const JunkItem* OrganizerListModel::junkItem(int row) const
{
    const qsizetype index = itemIndex(row, Kind::junk);
    const std::optional<OrganizationReport>& report = m_model.report();
    if (index < 0 || !report || !report->junk || index >= report->junk->items.size())
        return nullptr;
    return &report->junk->items[index];
}

// At most one of the three lookups can succeed, since itemIndex answers -1 for a kind other than
// the list's own.
QString OrganizerListModel::path(int row) const
{
    if (const PlannedMove* item = move(row))
        return item->source;
    if (const CleanupCandidate* item = candidate(row))
        return item->file.path();
    if (const JunkItem* item = junkItem(row))
        return item->path;
    return {};
}

qint64 OrganizerListModel::sizeBytes(int row) const
{
    if (const PlannedMove* item = move(row))
        return item->sizeBytes;
    // Candidates give their allocated size on disk, while moves and junk items give the size
    // stored in the report.
    if (const CleanupCandidate* item = candidate(row))
        return item->space().allocatedBytes;
    if (const JunkItem* item = junkItem(row))
        return item->sizeBytes;
    return 0;
}

bool OrganizerListModel::isChecked(int row) const
{
    const QString item = path(row);
    if (item.isEmpty())
        return false;
    switch (m_kind) {
    case Kind::moves: return m_model.selectedMoves().contains(item);
    case Kind::candidates: return m_model.selectedCandidates().contains(item);
    case Kind::junk: return m_model.selectedJunk().contains(item);
    }
    return false;
}

// Nothing is stored here: the selection lives in OrganizerModel and is keyed by path. A header row
// matches none of the branches and changes nothing.
void OrganizerListModel::setChecked(int row, bool on)
{
    if (const PlannedMove* item = move(row))
        m_model.selectMoves({item->source}, on);
    else if (const CleanupCandidate* item = candidate(row))
        m_model.selectCandidatePaths({item->file.path()}, on);
    else if (const JunkItem* item = junkItem(row))
        m_model.selectJunkPaths({item->path}, on);
}

// Works from the header or from an item row of the group. The paths are gathered first and passed
// in one call, so a large group causes one selectionChanged instead of one per item.
void OrganizerListModel::selectGroup(int row, bool selected)
{
    if (row < 0 || row >= m_rows)
        return;
    const Group& group = groupOf(row);
    QStringList paths;
    paths.reserve(group.items.size());
    for (int item = group.headerRow + 1; item <= group.headerRow + int(group.count); ++item)
        paths.append(path(item));
    switch (m_kind) {
    case Kind::moves: m_model.selectMoves(paths, selected); break;
    case Kind::candidates: m_model.selectCandidatePaths(paths, selected); break;
    case Kind::junk: m_model.selectJunkPaths(paths, selected); break;
    }
}

bool OrganizerListModel::trashEnabled() const
{
    return m_model.isIdle();
}

QStringList OrganizerListModel::itemPaths() const
{
    QStringList paths;
    // Slightly more than needed, because m_rows counts the headers too.
    paths.reserve(m_rows);
    for (const Group& group : m_groups) {
        for (int item = group.headerRow + 1; item <= group.headerRow + int(group.count); ++item)
            paths.append(path(item));
    }
    return paths;
}

QVariant OrganizerListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const int row = index.row();
    const bool header = rowKind(row) == RowKind::header;
    switch (role) {
    case Qt::DisplayRole:
        if (header)
            return groupOf(row).title;
        if (const PlannedMove* item = move(row))
            return fileName(item->source);
        if (const CleanupCandidate* item = candidate(row))
            return item->file.name();
        if (const JunkItem* item = junkItem(row))
            return item->title;
        return {};
    case Qt::CheckStateRole:
        // No value instead of Unchecked, so that a header is drawn without a check box.
        if (header)
            return {};
        return isChecked(row) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

// dataChanged is not emitted here; it follows from refreshRows once the model reports the new
// selection. A value other than Qt::Checked, a partial check included, clears the item.
bool OrganizerListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || rowKind(index.row()) != RowKind::item)
        return false;
    setChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags OrganizerListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (rowKind(index.row()) == RowKind::header)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

} // namespace velmora::app
