// CleanupAnalyzer::findDuplicates: exact duplicates by size, then the hash
// of the first 64 KiB, then the hash of the whole file.
#include "Organizer/CleanupAnalyzer.h"

#include "Files/PauseGate.h"
#include "Organizer/FileHasher.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"
#include "Store/ToolError.h"

#include <QTextBoundaryFinder>

#include <chrono>
#include <map>

namespace velmora {

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(200);
const QString kUnreadablePrefix = QStringLiteral("unreadable:");

// One file of a size group while it is being hashed.
struct Member {
    const ScannedFile* file = nullptr;
    std::optional<FileIdentity> identity; // absent when the file could not be opened
    QString key;
    bool whole = false; // the key already covers the whole file
};

// Hashes each member (whole file when `limit` is absent) into its key. Names
// of one file share the key of the first of them without a second read; a
// member whose key already covers the whole file keeps it.
void hashMembers(QList<Member*>& members, std::optional<qint64> limit)
{
    for (qsizetype i = 0; i < members.size(); ++i) {
        Member& member = *members[i];
        if (!limit && member.whole)
            continue;
        member.key.clear();
        try {
            HashingFile file(member.file->path);
            member.identity = file.identity();
            for (qsizetype j = 0; j < i && member.key.isEmpty(); ++j) {
                const Member& earlier = *members[j];
                if (earlier.identity && earlier.identity->sameFile(*member.identity)
                    && !earlier.key.startsWith(kUnreadablePrefix)) {
                    member.key = earlier.key;
                    member.whole = earlier.whole;
                }
            }
            if (member.key.isEmpty())
                member.key = file.sha256(limit, &member.whole);
        } catch (const ToolError&) {
            // An unreadable file takes part in nothing; its key equals no other.
            member.identity.reset();
            member.key = kUnreadablePrefix + member.file->path;
            member.whole = true;
        }
    }
}

// Members grouped by key, each group and the order of groups as first seen.
QList<QList<Member*>> groupByKey(const QList<Member*>& members)
{
    QList<QList<Member*>> groups;
    QHash<QString, qsizetype> groupOf;
    for (Member* member : members) {
        auto found = groupOf.constFind(member->key);
        if (found == groupOf.constEnd()) {
            groupOf.insert(member->key, groups.size());
            groups.append({member});
        } else {
            groups[*found].append(member);
        }
    }
    return groups;
}

qsizetype perceivedLength(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// Picks the copy that stays in one set of identical files.
class KeptCopyChooser {
public:
    KeptCopyChooser(const QString& home, const QDateTime& now)
        : m_downloads(home + QStringLiteral("/Downloads")), m_desktop(home + QStringLiteral("/Desktop")), m_now(now)
    {
    }

    const Member* choose(const QList<Member*>& group) const
    {
        const Member* kept = group.first();
        for (qsizetype i = 1; i < group.size(); ++i) {
            if (wins(*group[i]->file, *kept->file))
                kept = group[i];
        }
        return kept;
    }

private:
    bool inTemporaryPlace(const ScannedFile& file) const
    {
        return DirectoryAuthorizer::isDescendant(file.path, m_downloads)
            || DirectoryAuthorizer::isDescendant(file.path, m_desktop);
    }

    qint64 dateOf(const ScannedFile& file) const
    {
        const QDateTime& date = file.created ? *file.created : file.modified ? *file.modified : m_now;
        return date.toMSecsSinceEpoch();
    }

    // Whether `challenger` replaces `current` as the copy that stays.
    bool wins(const ScannedFile& challenger, const ScannedFile& current) const
    {
        const bool challengerTemporary = inTemporaryPlace(challenger);
        if (challengerTemporary != inTemporaryPlace(current))
            return !challengerTemporary;
        const qint64 challengerDate = dateOf(challenger);
        const qint64 currentDate = dateOf(current);
        if (challengerDate != currentDate)
            return challengerDate < currentDate;
        return perceivedLength(challenger.path) < perceivedLength(current.path);
    }

    QString m_downloads;
    QString m_desktop;
    QDateTime m_now;
};

} // namespace

QList<CleanupCandidate> CleanupAnalyzer::findDuplicates(const QList<ScannedFile>& files, std::stop_token stop,
                                                        const PauseGate* pause, const ByteProgress& progress) const
{
    // Ordered by size so that the pace of the work does not depend on hashing.
    std::map<qint64, QList<const ScannedFile*>> bySize;
    for (const ScannedFile& file : files) {
        if (file.sizeBytes > 0)
            bySize[file.sizeBytes].append(&file);
    }
    std::erase_if(bySize, [](const auto& entry) { return entry.second.size() < 2; });

    auto report = [&](qint64 checked, qint64 total) {
        if (progress)
            progress(checked, total);
    };
    if (bySize.empty()) {
        report(0, 0);
        return {};
    }
    qint64 totalBytes = 0;
    for (const auto& [size, group] : bySize)
        totalBytes += size * group.size();
    report(0, totalBytes);
    if (stop.stop_requested())
        throw ToolError::cancelled();

    const KeptCopyChooser chooser(m_home, m_now);
    QList<CleanupCandidate> result;
    qint64 checkedBytes = 0;
    std::optional<std::chrono::steady_clock::time_point> lastReport;
    for (const auto& [size, sizeGroup] : bySize) {
        checkpoint(stop, pause);

        std::vector<Member> members(size_t(sizeGroup.size()));
        QList<Member*> all;
        for (qsizetype i = 0; i < sizeGroup.size(); ++i) {
            members[size_t(i)].file = sizeGroup[i];
            all.append(&members[size_t(i)]);
        }
        hashMembers(all, kPartialHashBytes);
        for (QList<Member*> partial : groupByKey(all)) {
            if (partial.size() < 2 || partial.first()->key.startsWith(kUnreadablePrefix))
                continue;
            hashMembers(partial, std::nullopt);
            for (const QList<Member*>& identical : groupByKey(partial)) {
                if (identical.size() < 2 || identical.first()->key.startsWith(kUnreadablePrefix))
                    continue;
                const Member* kept = chooser.choose(identical);
                for (const Member* member : identical) {
                    // Another name of the kept file is that file; and trashing one
                    // name of a file that has more names frees nothing.
                    if (member == kept || member->identity->sameFile(*kept->identity)
                        || member->identity->links > 1)
                        continue;
                    result.append(CleanupCandidate{*member->file, CleanupReason::duplicate, CleanupConfidence::high,
                                                   L("Identical to %@ (that copy is kept).", {kept->file->path}),
                                                   kept->file->path, std::nullopt});
                }
            }
        }

        checkedBytes += size * sizeGroup.size();
        const auto now = std::chrono::steady_clock::now();
        if (!lastReport || now - *lastReport > kProgressInterval || checkedBytes == totalBytes) {
            lastReport = now;
            report(checkedBytes, totalBytes);
        }
    }
    return result;
}

} // namespace velmora
