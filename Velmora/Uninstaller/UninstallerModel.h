#pragma once

#include "AppModel/TaskPool.h"
#include "Cleaning/AppLeftover.h"
#include "Cleaning/AppUninstaller.h"
#include "Cleaning/InstalledApp.h"
#include "Store/EnumText.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

namespace velmora {
class FileTrashing;
}

namespace velmora::app {

class AppServices;

// The Uninstall Apps screen's state: the listed applications with their
// measured sizes, the search and sort, the selected application's leftovers
// and what of them is chosen, the leftovers of removed applications, and the
// banners' texts. Listing and searching run the engine on the thread pool,
// sizes one application at a time on a low-priority thread; results are
// published here, stale ones dropped. Removals move one item per call to the
// Trash on a worker thread, each checked again just before its move (not
// running, still the listed application, a leftover still safe); at most one
// removal runs. Made once by ToolModels::uninstaller() and kept for the run.
// Main thread only.
class UninstallerModel : public QObject {
    Q_OBJECT
public:
    enum class Tab { apps, leftovers };
    enum class Sort { size, name, lastUsed };

    static inline const QString toolID = QStringLiteral("uninstaller_trash");
    static inline const QString logCategory = QStringLiteral("uninstaller");

    // Whether a program file runs as a process of this user: its pid.
    using RunningCheck = std::function<std::optional<pid_t>(const QString& program, bool isAppImage)>;

    // The system operations the model calls; an absent one takes the system's own.
    struct Hooks {
        // Default: the freedesktop Trash.
        std::shared_ptr<const FileTrashing> trash;
        // Default: the user's processes in /proc.
        RunningCheck running;
        // Default: the engine's installedCheck().
        AppUninstaller::IsInstalled isInstalled;
        // An application's size; default AppUninstaller::size. Called on the measuring thread.
        std::function<qint64(const QString& path)> measure;
        // Called on the removing thread with an item's path after its last
        // look, right before it goes to the Trash; default none. For tests.
        std::function<void(const QString& path)> beforeChange;
    };

    // The user's applications and the system's operations.
    explicit UninstallerModel(AppServices& app, QObject* parent = nullptr);
    UninstallerModel(AppServices& app, AppUninstaller engine, Hooks hooks, QObject* parent = nullptr);
    // Waits for the background work; results still arriving are dropped.
    ~UninstallerModel() override;

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    const QList<InstalledApp>& apps() const { return m_apps; }
    // Measured sizes by application id (path); an absent key is not measured yet.
    const QHash<QString, qint64>& sizes() const { return m_sizes; }
    bool loadingApps() const { return m_loadingApps; }
    const QString& search() const { return m_search; }
    void setSearch(const QString& search);
    Sort sort() const { return m_sort; }
    void setSort(Sort sort);
    const std::optional<QString>& selectedAppID() const { return m_selectedAppID; }
    // A different value starts the leftover search of that application.
    void setSelectedAppID(const std::optional<QString>& id);
    std::optional<InstalledApp> selectedApp() const;
    const QList<AppLeftover>& leftovers() const { return m_leftovers; }
    bool loadingLeftovers() const { return m_loadingLeftovers; }
    const QSet<QString>& chosen() const { return m_chosen; }
    void setChosen(const QString& path, bool chosen);
    bool includeApp() const { return m_includeApp; }
    void setIncludeApp(bool include);
    const QList<OrphanGroup>& orphans() const { return m_orphans; }
    bool loadingOrphans() const { return m_loadingOrphans; }
    bool orphansLoaded() const { return m_orphansLoaded; }
    const QSet<QString>& chosenOrphans() const { return m_chosenOrphans; }
    void setChosenOrphan(const QString& path, bool chosen);
    // Chooses (true) or clears (false) every item of the group.
    void setOrphanGroup(const OrphanGroup& group, bool chosen);
    bool removing() const { return m_removing; }
    const std::optional<QString>& message() const { return m_message; }
    void setMessage(std::optional<QString> message);
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<QString> message);

    // The search applied (spaces and tabs trimmed; name, else identifier,
    // case-insensitive) and the list ordered by `sort` (stable).
    QList<InstalledApp> visibleApps() const;
    qint64 totalAppsBytes() const;
    QList<AppLeftover> chosenLeftovers() const;
    QList<AppLeftover> chosenOrphanItems() const;
    // The chosen leftovers plus, with the application included, its measured size.
    qint64 chosenBytes() const;

    // Lists the applications when no list is held and none is being read.
    void loadIfNeeded();
    // Reads the list again (ignored while reading) and measures the
    // applications without a size, one after another.
    void reload();
    // Searches the leftovers of removed applications (ignored while searching).
    void loadOrphans();

    // The process running this application, or none.
    std::optional<pid_t> runningInstance(const InstalledApp& app) const;
    // Asks the running instance to end (SIGTERM); nothing when none runs.
    void quit(const InstalledApp& app);
    // Selects the listed application a dropped file is or stands for
    // (AppUninstaller::listedApp), on the apps tab; else reports that it is
    // not in an application folder.
    void reveal(const QString& droppedPath);
    // The first dropped local file that is an application file or stands for
    // a listed application is revealed; false (nothing done) when there is none.
    bool acceptDrop(const QList<QUrl>& urls);
    // Shows a file selected in the desktop's file manager.
    void showInFileManager(const QString& path) const;

    // Moves the selected application (when included) and its chosen
    // leftovers to the Trash, after the checks; ignored while removing.
    void uninstallSelected();
    // Moves the chosen leftovers of removed applications to the Trash.
    void removeChosenOrphans();

    // The latest background step; finishes once its result is published.
    QFuture<void> work() const { return m_work; }

signals:
    void changed();

private:
    struct Recycled {
        QSet<QString> moved;
        // (path, reason) in the order tried.
        QList<std::pair<QString, QString>> failures;
    };
    // One item of a removal; the application itself carries its record.
    struct TrashItem {
        QString path;
        std::optional<InstalledApp> app;
    };

    void loadLeftovers();
    void measure(QList<InstalledApp> apps, qsizetype index);
    QFuture<Recycled> recycle(QList<TrashItem> items);
    void finishUninstall(const InstalledApp& app, bool included, const QList<AppLeftover>& safe, qsizetype tried,
                         const Recycled& result, const QDateTime& startedAt);
    void finishOrphans(const QList<AppLeftover>& items, const Recycled& result, const QDateTime& startedAt);
    QString failureText(const Recycled& result) const;

    AppServices& m_app;
    AppUninstaller m_engine;
    Hooks m_hooks;

    Tab m_tab = Tab::apps;
    QList<InstalledApp> m_apps;
    QHash<QString, qint64> m_sizes;
    bool m_loadingApps = false;
    QString m_search;
    Sort m_sort = Sort::size;
    std::optional<QString> m_selectedAppID;
    QList<AppLeftover> m_leftovers;
    bool m_loadingLeftovers = false;
    QSet<QString> m_chosen;
    bool m_includeApp = true;
    QList<OrphanGroup> m_orphans;
    bool m_loadingOrphans = false;
    bool m_orphansLoaded = false;
    QSet<QString> m_chosenOrphans;
    bool m_removing = false;
    std::optional<QString> m_message;
    std::optional<QString> m_errorMessage;

    // Raised by every leftover search; a result of an older one is dropped.
    quint64 m_leftoverGeneration = 0;
    // Sizes are measured here, one at a time, below normal priority.
    TaskPool m_measurePool;
    QFuture<void> m_work;
    // Listings, searches and removals; waited for on destruction.
    TaskPool m_pool;
};

QString toRaw(UninstallerModel::Tab tab);
// "Apps", "Leftovers of removed apps", through L.
QString title(UninstallerModel::Tab tab);
QString toRaw(UninstallerModel::Sort sort);

} // namespace velmora::app

namespace velmora {
template <>
QList<app::UninstallerModel::Tab> allCases<app::UninstallerModel::Tab>();
template <>
QList<app::UninstallerModel::Sort> allCases<app::UninstallerModel::Sort>();
} // namespace velmora
