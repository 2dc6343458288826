#pragma once

#include "Files/OrganizerRule.h"
#include "Files/PlannedMove.h"
#include "Files/ScannedFile.h"
#include "Platform/UserFolders.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora {

// Proposes where the loose files at the top of the user's Desktop, Downloads
// and Documents (as xdg-user-dirs names them) should go: the first matching sorting rule's folder, else the
// category folder (with a year folder for images and videos) beside the
// file. Moves nothing; the only disk access is asking whether a proposed
// destination exists. A plain value, made per analysis.
class OrganizationPlanner {
public:
    using IsTaken = std::function<bool(const QString& path)>;

    // The home folder and the user's folders are normalised; absent
    // `folders` selects UserFolders::of(home).
    explicit OrganizationPlanner(const QString& home, const std::optional<UserFolders>& folders = std::nullopt);

    const QString& home() const { return m_home; }

    // The user's Desktop, Downloads and Documents, in this order.
    const QStringList& messyFolderCandidates() const { return m_candidates; }

    // The messy folders that some root reaches (the root is the folder or
    // one of its ancestors).
    QSet<QString> messyFolders(const QStringList& roots) const;

    // The moves for the files lying directly in a messy folder of the scan's
    // roots, leaving out packages, desktop launchers (".desktop"), hidden
    // files and `excluding`; sorted by source. `now` is the reference time of
    // the rules' age conditions.
    QList<PlannedMove> plan(const ScanResult& scan, const QSet<QString>& excluding, const QList<OrganizerRule>& rules,
                            const QDateTime& now) const;

    // The first path in `folder` for `name` that is not taken: the name
    // itself, then "base (2).ext", "base (3).ext", …
    static QString uniquePath(const QString& folder, const QString& name, const IsTaken& isTaken);

private:
    QString m_home;
    QStringList m_candidates;
};

} // namespace velmora
