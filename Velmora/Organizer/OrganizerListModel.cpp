#include "Organizer/OrganizerListModel.h"

#include "Organizer/OrganizerModel.h"
#include "Organizer/OrganizationReport.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"

#include <algorithm>

namespace velmora::app {

namespace {

QString fileName(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

OrganizerListModel::OrganizerListModel(Kind kind, OrganizerModel& model, QObject* parent)
    : QAbstractListModel(parent), m_kind(kind), m_model(model)
{
    rebuild();
    connect(&m_model, &OrganizerModel::reportChanged, this, &OrganizerListModel::rebuild);
    connect(&m_model, &OrganizerModel::selectionChanged, this, &OrganizerListModel::refreshRows);
    connect(&m_model, &OrganizerModel::phaseChanged, this, &OrganizerListModel::refreshRows);
}

void OrganizerListModel::rebuild()
{
    beginResetModel();
    m_groups.clear();
    m_rows = 0;
    const std::optional<OrganizationReport>& report = m_model.report();
    auto place = [this](Group& group, qsizetype count) {
        group.count = count;
        group.headerRow = m_rows;
        m_rows += int(count) + 1;
        m_groups.append(std::move(group));
    };
    if (report) {
        switch (m_kind) {
        case Kind::moves:
            for (FolderMoves& folder : report->movesByFolder()) {
                Group group;
                group.title = L("%@ — %@ file(s)",
                                {DirectoryAuthorizer::abbreviateTilde(folder.folder), folder.moves.size()});
                for (const PlannedMove& move : folder.moves)
                    group.bytes += move.sizeBytes;
                const qsizetype count = folder.moves.size();
                group.moves = std::move(folder.moves);
                place(group, count);
            }
            break;
        case Kind::candidates:
            for (ReasonCandidates& reason : report->candidatesByReason()) {
                Group group;
                group.title = title(reason.reason);
                if (!reason.items.isEmpty())
                    group.confidence = reason.items.first().confidence;
                for (const CleanupCandidate& candidate : reason.items)
                    group.bytes += candidate.file.sizeBytes;
                const qsizetype count = reason.items.size();
                group.candidates = std::move(reason.items);
                place(group, count);
            }
            break;
        case Kind::junk:
            if (report->junk) {
                for (JunkGroup& kind : report->junk->byKind()) {
                    Group group;
                    group.title = title(kind.kind);
                    if (!kind.items.isEmpty())
                        group.confidence = kind.items.first().confidence;
                    for (const JunkItem& item : kind.items)
                        group.bytes += item.sizeBytes;
                    const qsizetype count = kind.items.size();
                    group.junk = std::move(kind.items);
                    place(group, count);
                }
            }
            break;
        }
    }
    endResetModel();
}

void OrganizerListModel::refreshRows()
{
    // One signal for the whole range: the view repaints only what it shows.
    if (m_rows > 0)
        emit dataChanged(index(0), index(m_rows - 1), {Qt::CheckStateRole});
}

int OrganizerListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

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

const PlannedMove* OrganizerListModel::move(int row) const
{
    if (m_kind != Kind::moves || row < 0 || row >= m_rows || rowKind(row) != RowKind::item)
        return nullptr;
    const Group& group = groupOf(row);
    return &group.moves[row - group.headerRow - 1];
}

const CleanupCandidate* OrganizerListModel::candidate(int row) const
{
    if (m_kind != Kind::candidates || row < 0 || row >= m_rows || rowKind(row) != RowKind::item)
        return nullptr;
    const Group& group = groupOf(row);
    return &group.candidates[row - group.headerRow - 1];
}

const JunkItem* OrganizerListModel::junkItem(int row) const
{
    if (m_kind != Kind::junk || row < 0 || row >= m_rows || rowKind(row) != RowKind::item)
        return nullptr;
    const Group& group = groupOf(row);
    return &group.junk[row - group.headerRow - 1];
}

QString OrganizerListModel::path(int row) const
{
    if (const PlannedMove* item = move(row))
        return item->source;
    if (const CleanupCandidate* item = candidate(row))
        return item->file.path;
    if (const JunkItem* item = junkItem(row))
        return item->path;
    return {};
}

qint64 OrganizerListModel::sizeBytes(int row) const
{
    if (const PlannedMove* item = move(row))
        return item->sizeBytes;
    if (const CleanupCandidate* item = candidate(row))
        return item->file.sizeBytes;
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

void OrganizerListModel::setChecked(int row, bool on)
{
    if (const PlannedMove* item = move(row))
        m_model.selectMoves({item->source}, on);
    else if (const CleanupCandidate* item = candidate(row))
        m_model.selectCandidates({*item}, on);
    else if (const JunkItem* item = junkItem(row))
        m_model.selectJunk({*item}, on);
}

void OrganizerListModel::selectGroup(int row, bool selected)
{
    if (row < 0 || row >= m_rows)
        return;
    const Group& group = groupOf(row);
    switch (m_kind) {
    case Kind::moves: {
        QStringList sources;
        sources.reserve(group.moves.size());
        for (const PlannedMove& item : group.moves)
            sources.append(item.source);
        m_model.selectMoves(sources, selected);
        break;
    }
    case Kind::candidates: m_model.selectCandidates(group.candidates, selected); break;
    case Kind::junk: m_model.selectJunk(group.junk, selected); break;
    }
}

bool OrganizerListModel::trashEnabled() const
{
    return m_model.isIdle();
}

QStringList OrganizerListModel::itemPaths() const
{
    QStringList paths;
    paths.reserve(m_rows);
    for (const Group& group : m_groups) {
        for (const PlannedMove& item : group.moves)
            paths.append(item.source);
        for (const CleanupCandidate& item : group.candidates)
            paths.append(item.file.path);
        for (const JunkItem& item : group.junk)
            paths.append(item.path);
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
            return item->file.name;
        if (const JunkItem* item = junkItem(row))
            return item->title;
        return {};
    case Qt::CheckStateRole:
        if (header)
            return {};
        return isChecked(row) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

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
