#pragma once

#include "Cleaning/BrowserReport.h"
#include "Cleaning/BrowserTable.h"
#include "Organizer/OrganizerItemOutcome.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class FileTrashing;

// Finds the browsers of one home folder (BrowserTable), measures their
// cache, cookies and history, and moves chosen data to the Trash. It never
// consults the authorised folders: its places are fixed locations of the
// home folder, and every removal locates them afresh and touches nothing
// else. It logs nothing and never deletes outright.
//
// A value: copy it to any thread; every operation reads the disk afresh and
// runs synchronously on the caller's thread.
class BrowserCleaner {
public:
    using Chromium = ChromiumBrowser;
    // Whether a program of one of these identifiers runs; called from the
    // thread of the operation.
    using RunningCheck = std::function<bool(const QStringList& bundleIDs)>;

    // A browser found on disk: every kind has an entry, possibly empty.
    struct Located {
        QString id;
        QString name;
        QStringList bundleIDs;
        QHash<BrowserDataKind, QStringList> paths;
        std::optional<QString> note;
    };

    // `home` is normalised; builds nothing on disk.
    BrowserCleaner(const QString& home, std::shared_ptr<const FileTrashing> trasher, RunningCheck isRunning,
                   BrowserTable table = BrowserTable::forThisSystem());

    // A process of ours whose executable name is one of the identifiers
    // (Platform/RunningApplications).
    static RunningCheck systemRunningCheck();

    const QString& home() const { return m_home; }

    // Throws only ToolError::cancelled; no partial report then.
    BrowserReport scan(const std::stop_token& stop = {}) const;

    // Bytes of the report's cache paths that do not lie in (or equal) one of
    // `excluded` (component-wise, no other normalisation), measured afresh.
    // Throws only ToolError::cancelled.
    qint64 uniqueCacheBytes(const BrowserReport& report, const QStringList& excluded,
                            const std::stop_token& stop = {}) const;

    // Called with a path after its last look, right before it goes to the
    // Trash. For tests that change the disk at that moment.
    using BeforeChange = std::function<void(const QString& path)>;
    void setBeforeChange(BeforeChange hook) { m_beforeChange = std::move(hook); }

    // One outcome per path of every item, in order. A path is moved only
    // when it is still among its browser's freshly located paths of the
    // item's kind, is no symbolic link and its browser is not running. It
    // moves from its folder opened below the home (or configuration) folder
    // without following links or leaving that folder's mount (FolderTrash):
    // a profile folder that is a link or a mount point, or an item that
    // became one or another file, is skipped with that reason. Never throws.
    QList<OrganizerItemOutcome> moveToTrash(const QList<BrowserDataItem>& items) const;

    QList<Located> locate() const;

private:
    QString resolve(const QString& location) const;
    std::optional<Located> chromium(const Chromium& browser) const;
    std::optional<Located> safari() const;
    std::optional<Located> firefox() const;

    QString m_home;
    QString m_configHome;
    std::shared_ptr<const FileTrashing> m_trasher;
    RunningCheck m_isRunning;
    BrowserTable m_table;
    BeforeChange m_beforeChange;
};

} // namespace velmora
