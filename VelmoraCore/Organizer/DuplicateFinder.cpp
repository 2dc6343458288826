// CleanupAnalyzer::findDuplicates: exact duplicates by size, then the hash
// of the first 64 KiB, then the hash of the whole file. Before the first
// hash, the files of one size are told apart by a quick print of their first
// page: files that differ there cannot have equal hashes of their first
// 64 KiB, and most files that merely share a size differ at once, so they
// are read for one page and never hashed. The groups found are the same.
#include "Organizer/CleanupAnalyzer.h"

#include "Files/PauseGate.h"
#include "Organizer/FileHasher.h"
#include "Organizer/OrderedWorkers.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"
#include "Store/Redactor.h"
#include "Store/ToolError.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <type_traits>
#include <vector>

namespace velmora {

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(200);
const QString kUnreadablePrefix = QStringLiteral("unreadable:");

// Files of one size group kept open from one stage to the next, at most;
// the rest are opened again.
constexpr int kMaxFilesKeptOpen = 64;

// The leading bytes compared by their quick print: one page.
constexpr qint64 kPrintBytes = 4096;

// One file of a size group while it is being hashed.
struct Member {
    const ScannedFile* file = nullptr;
    std::optional<FileIdentity> identity; // absent when the file could not be opened
    FileVersion version; // when its leading page was printed
    quint64 print = 0; // of the leading page
    QString key;
    bool whole = false; // the key already covers the whole file
    // After the first stage, the digest of the leading bytes, so the second
    // stage reads only the rest.
    std::optional<FileDigest> digest;
    // The file, while it is kept open from one stage to the next (KeptFiles).
    std::unique_ptr<HashingFile> open;
};

// The first member before `member` in `members` that is the same file, if
// any (unreadable members have no identity and are no one's).
const Member* earlierNameOfSameFile(const Member& member, const QList<Member*>& members)
{
    for (const Member* other : members) {
        if (other == &member)
            return nullptr;
        if (other->identity && other->identity->sameFile(*member.identity))
            return other;
    }
    return nullptr;
}

// Copies the key of an earlier member that is the same file, if any.
bool takeKeyOfSameFile(Member& member, const QList<Member*>& earlier)
{
    const Member* same = earlierNameOfSameFile(member, earlier);
    if (!same || same->key.startsWith(kUnreadablePrefix))
        return false;
    member.key = same->key;
    member.whole = same->whole;
    return true;
}

// Whether `file` is the file and version that `member` printed: hashes
// taken of anything else compare contents that were never compared by print.
bool isPrintedFile(const HashingFile& file, const Member& member)
{
    return member.identity && file.identity().sameFile(*member.identity) && file.version() == member.version;
}

// Also for a file that changed while it was read: it takes part in nothing.
void markUnreadable(Member& member)
{
    member.identity.reset();
    member.key = kUnreadablePrefix + member.file->path();
    member.whole = true;
    member.digest.reset();
    member.open.reset();
}

// The open files of one size group's members, at most kMaxFilesKeptOpen.
class KeptFiles {
public:
    // Keeps `file` open in `member` while there is room.
    void keep(Member& member, std::unique_ptr<HashingFile> file)
    {
        if (m_count < kMaxFilesKeptOpen) {
            member.open = std::move(file);
            ++m_count;
        }
    }
    // The member's open file, or the file opened again (whose identity may
    // differ by now: the name can reach another file).
    std::unique_ptr<HashingFile> take(Member& member)
    {
        if (!member.open)
            return std::make_unique<HashingFile>(member.file->path());
        --m_count;
        return std::move(member.open);
    }
    void close(Member& member)
    {
        if (member.open) {
            member.open.reset();
            --m_count;
        }
    }

private:
    int m_count = 0;
};

// Opens every member and takes the print of its leading page; returns the
// members that could be read. Names of one file share the print of the
// first of them.
QList<Member*> printLeadingPage(const QList<Member*>& members, KeptFiles& kept)
{
    QList<Member*> readable;
    readable.reserve(members.size());
    for (Member* member : members) {
        try {
            auto file = std::make_unique<HashingFile>(member->file->path());
            member->identity = file->identity();
            member->version = file->version();
            const Member* same = earlierNameOfSameFile(*member, members);
            member->print = same ? same->print : file->leadingPrint(kPrintBytes);
            kept.keep(*member, std::move(file));
            readable.append(member);
        } catch (const ToolError&) {
            // An unreadable file takes part in nothing; its key equals no other.
            markUnreadable(*member);
        }
    }
    return readable;
}

// First stage: the hash of the leading bytes (of the whole file when it is
// no longer). Names of one file share the key of the first of them. A file
// that is no longer the one printed, or that changed while it was hashed
// whole, takes part in nothing.
void hashLeadingBytes(QList<Member*>& members, qint64 limit, KeptFiles& kept,
                      const CleanupAnalyzer::BeforeHash& beforeHash)
{
    for (Member* member : members) {
        if (beforeHash)
            beforeHash(member->file->path());
        try {
            std::unique_ptr<HashingFile> file = kept.take(*member);
            if (!isPrintedFile(*file, *member)) {
                markUnreadable(*member);
                continue;
            }
            if (takeKeyOfSameFile(*member, members))
                continue;
            FileDigest digest;
            member->whole = file->update(digest, limit);
            if (member->whole && !file->unchangedSinceOpen()) {
                markUnreadable(*member);
                continue;
            }
            member->key = digest.hex();
            if (!member->whole) {
                member->digest = std::move(digest);
                kept.keep(*member, std::move(file));
            }
        } catch (const ToolError&) {
            markUnreadable(*member);
        }
    }
}

// Second stage: carries each member's hash on to the end of its file. A
// file that is no longer the one printed, or that changed while it was
// hashed, takes part in nothing: its hash would join bytes of two versions.
void hashWholeFiles(QList<Member*>& members, KeptFiles& kept)
{
    for (Member* member : members) {
        if (member->whole)
            continue;
        try {
            if (takeKeyOfSameFile(*member, members))
                continue;
            std::unique_ptr<HashingFile> file = kept.take(*member);
            if (!member->digest || !isPrintedFile(*file, *member)) {
                markUnreadable(*member);
                continue;
            }
            file->update(*member->digest);
            if (!file->unchangedSinceOpen()) {
                markUnreadable(*member);
                continue;
            }
            member->key = member->digest->hex();
            member->whole = true;
            member->digest.reset();
        } catch (const ToolError&) {
            markUnreadable(*member);
        }
    }
}

// Members grouped by what `keyOf` gives them, each group and the order of
// groups as first seen.
template <typename KeyOf>
QList<QList<Member*>> groupBy(const QList<Member*>& members, KeyOf keyOf)
{
    QList<QList<Member*>> groups;
    QHash<std::invoke_result_t<KeyOf, const Member&>, qsizetype> groupOf;
    for (Member* member : members) {
        const auto key = keyOf(*member);
        auto found = groupOf.constFind(key);
        if (found == groupOf.constEnd()) {
            groupOf.insert(key, groups.size());
            groups.append({member});
        } else {
            groups[*found].append(member);
        }
    }
    return groups;
}

QString memberKey(const Member& member)
{
    return member.key;
}

quint64 memberPrint(const Member& member)
{
    return member.print;
}

// Picks the copy that stays in one set of identical files.
class KeptCopyChooser {
public:
    KeptCopyChooser(const UserFolders& folders, const QDateTime& now)
        : m_downloads(folders.downloads), m_desktop(folders.desktop), m_now(now)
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
        return DirectoryAuthorizer::isDescendant(file.path(), m_downloads)
            || DirectoryAuthorizer::isDescendant(file.path(), m_desktop);
    }

    qint64 dateOf(const ScannedFile& file) const
    {
        return file.created().value_or(file.modified().value_or(m_now)).toMSecsSinceEpoch();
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
        return Redactor::characterCount(challenger.path()) < Redactor::characterCount(current.path());
    }

    QString m_downloads;
    QString m_desktop;
    QDateTime m_now;
};

// The files of one size, in scan order: a range of the finder's list of
// files sorted by size.
struct SizeGroup {
    qint64 size = 0;
    std::span<const ScannedFile* const> files;
};

// The files that share their size with another (empty files left out), in
// `members`: the groups ordered by size, each in scan order. One flat list,
// sorted, rather than a container per size: most sizes hold a single file.
std::vector<SizeGroup> groupBySize(const QList<ScannedFile>& files, std::vector<const ScannedFile*>& members)
{
    std::vector<std::pair<qint64, qsizetype>> sorted; // size, index in `files`
    sorted.reserve(size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (files[i].sizeBytes > 0)
            sorted.emplace_back(files[i].sizeBytes, i);
    }
    std::sort(sorted.begin(), sorted.end());
    // The end of the run of one size that starts at `begin`.
    const auto runEnd = [&sorted](size_t begin) {
        size_t end = begin + 1;
        while (end < sorted.size() && sorted[end].first == sorted[begin].first)
            ++end;
        return end;
    };
    size_t count = 0;
    for (size_t begin = 0, end = 0; begin < sorted.size(); begin = end) {
        end = runEnd(begin);
        if (end - begin >= 2)
            count += end - begin;
    }
    // Reserved whole, so that the groups' ranges stay valid.
    members.clear();
    members.reserve(count);
    std::vector<SizeGroup> groups;
    for (size_t begin = 0, end = 0; begin < sorted.size(); begin = end) {
        end = runEnd(begin);
        if (end - begin < 2)
            continue;
        const size_t first = members.size();
        for (size_t i = begin; i < end; ++i)
            members.push_back(&files[sorted[i].second]);
        groups.push_back(SizeGroup{sorted[begin].first, std::span(members).subspan(first)});
    }
    return groups;
}

// One candidate for every copy in a set of identical files but the one that
// stays.
void offerCopies(const QList<Member*>& identical, const KeptCopyChooser& chooser, QList<CleanupCandidate>& result)
{
    const Member* kept = chooser.choose(identical);
    // One text of each for all copies of the group, shared.
    QString keptPath;
    QString detail;
    for (const Member* member : identical) {
        // Another name of the kept file is that file; and trashing one name
        // of a file that has more names frees nothing.
        if (member == kept || member->identity->sameFile(*kept->identity) || member->identity->links > 1)
            continue;
        if (keptPath.isNull()) {
            keptPath = kept->file->path();
            detail = L("Identical to %@ (that copy is kept).", {keptPath});
        }
        result.append(CleanupCandidate{*member->file, CleanupReason::duplicate, CleanupConfidence::high, detail,
                                       keptPath, std::nullopt, std::nullopt});
    }
}

// The duplicates within one size group: the leading page's print, both hash
// stages, then one candidate per offered copy.
QList<CleanupCandidate> duplicatesInSizeGroup(const SizeGroup& sizeGroup, const KeptCopyChooser& chooser,
                                              const CleanupAnalyzer::BeforeHash& beforeHash)
{
    std::vector<Member> members(sizeGroup.files.size());
    QList<Member*> all;
    all.reserve(qsizetype(members.size()));
    for (size_t i = 0; i < members.size(); ++i) {
        members[i].file = sizeGroup.files[i];
        all.append(&members[i]);
    }
    QList<CleanupCandidate> result;
    KeptFiles open;
    for (QList<Member*> alike : groupBy(printLeadingPage(all, open), memberPrint)) {
        if (alike.size() < 2) {
            open.close(*alike.first());
            continue;
        }
        hashLeadingBytes(alike, CleanupAnalyzer::kPartialHashBytes, open, beforeHash);
        for (QList<Member*> partial : groupBy(alike, memberKey)) {
            if (partial.size() < 2 || partial.first()->key.startsWith(kUnreadablePrefix)) {
                for (Member* member : partial)
                    open.close(*member);
                continue;
            }
            hashWholeFiles(partial, open);
            for (const QList<Member*>& identical : groupBy(partial, memberKey)) {
                if (identical.size() >= 2 && !identical.first()->key.startsWith(kUnreadablePrefix))
                    offerCopies(identical, chooser, result);
            }
        }
    }
    return result;
}

// Size groups are hashed on a few worker threads ahead of the caller (see
// OrderedWorkers): reading several files at once keeps the CPU's hashing
// units busy while others wait for the disk.
constexpr unsigned kMaxHashingThreads = 4;

} // namespace

QList<CleanupCandidate> CleanupAnalyzer::findDuplicates(const QList<ScannedFile>& files, std::stop_token stop,
                                                        const PauseGate* pause, const ByteProgress& progress) const
{
    // Ordered by size so that the pace of the work does not depend on hashing.
    std::vector<const ScannedFile*> members;
    const std::vector<SizeGroup> groups = groupBySize(files, members);

    auto report = [&](qint64 checked, qint64 total) {
        if (progress)
            progress(checked, total);
    };
    if (groups.empty()) {
        report(0, 0);
        return {};
    }
    qint64 totalBytes = 0;
    for (const SizeGroup& group : groups)
        totalBytes += group.size * qint64(group.files.size());
    report(0, totalBytes);
    if (stop.stop_requested())
        throw ToolError::cancelled();

    const KeptCopyChooser chooser(m_userFolders, m_now);
    OrderedWorkers<QList<CleanupCandidate>> workers(
        groups.size(), kMaxHashingThreads, [&](size_t index) { return duplicatesInSizeGroup(groups[index], chooser, m_beforeHash); },
        stop, pause);

    QList<CleanupCandidate> result;
    qint64 checkedBytes = 0;
    std::optional<std::chrono::steady_clock::time_point> lastReport;
    for (size_t index = 0; index < groups.size(); ++index) {
        if (index > 0 && stop.stop_requested())
            throw ToolError::cancelled();
        result += workers.take(index);
        checkedBytes += groups[index].size * qint64(groups[index].files.size());
        const auto now = std::chrono::steady_clock::now();
        if (!lastReport || now - *lastReport > kProgressInterval || checkedBytes == totalBytes) {
            lastReport = now;
            report(checkedBytes, totalBytes);
        }
    }
    // Also after the last group: a stop asked for meanwhile is never
    // answered with a finished result.
    if (stop.stop_requested())
        throw ToolError::cancelled();
    return result;
}

} // namespace velmora
