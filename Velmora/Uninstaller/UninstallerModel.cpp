/*
 * Keeps the state behind the uninstall screen and carries out its slow work without blocking the
 * main thread. Listing, measuring, searching and removing run as pool tasks on captured copies,
 * and their results come back through then(this), so members change only on the object's own
 * thread. A new selection starts a leftover search, whose finds feed the chosen set from which a
 * removal is built. Removals pass through recycle() and then a finish step, which reports first,
 * records the activity, and only then trims the lists and lets another removal start. State
 * changes are announced by the single signal changed().
 */
#include "Uninstaller/UninstallerModel.h"

#include "AppModel/AppServices.h"
#include "Organizer/FolderTrash.h"
#include "Platform/AutostartEntry.h"
#include "Platform/FileManagerReveal.h"
#include "Platform/RunningApplications.h"
#include "Platform/SystemTrash.h"
#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/DiagnosticsLog.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/FileErrorMapper.h"
#include "Store/Localization.h"
#include "Store/SavingsEntry.h"
#include "Store/ToolError.h"

#include <QThread>

#include <algorithm>

#include <signal.h>

namespace velmora::app {

namespace {

// The desktop id this program's own entries carry.
QString ownDesktopID()
{
    // chop() cuts a fixed number of characters without looking at them, so the file name must end
    // in ".desktop": "sample.desktop" (14 characters) loses 8 and becomes "sample".
    QString id = QString::fromLatin1(AutostartEntry::defaultFileName);
    id.chop(int(qstrlen(".desktop")));
    return id;
}

// Spaces and tabs only: a line break typed into the field still counts.
QString trimSpacesAndTabs(const QString& text)
{
    // The range [begin, end) shrinks from both sides. For a tab, a space, "a b" and a space, begin
    // stops at 2 and end at 5, which gives "a b" with its inner space kept. In blank text begin
    // meets end and the result is empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

QString resolved(const QString& path)
{
    // When no real path is available, the path is tidied as text alone, so the caller still gets
    // something to test.
    return DirectoryAuthorizer::realPath(path).value_or(DirectoryAuthorizer::lexicallyNormalize(path));
}

// The part after the last slash, for messages: "/opt/tools/a.AppImage" gives "a.AppImage".
QString fileName(const QString& path)
{
    return path.section(u'/', -1);
}

// The default running check. The AppImage runtime exports the image's own path in the APPIMAGE
// variable, so that name is handed to the search for such files; other programs pass an empty
// name.
std::optional<pid_t> systemRunning(const QString& program, bool isAppImage)
{
    return RunningApplications::findRunning(program, isAppImage ? QStringLiteral("APPIMAGE") : QString());
}

} // namespace

QString toRaw(UninstallerModel::Tab tab)
{
    return tab == UninstallerModel::Tab::apps ? QStringLiteral("apps") : QStringLiteral("leftovers");
}

QString title(UninstallerModel::Tab tab)
{
    return tab == UninstallerModel::Tab::apps ? L("Apps") : L("Leftovers of removed apps");
}

QString toRaw(UninstallerModel::Sort sort)
{
    switch (sort) {
    case UninstallerModel::Sort::size: return QStringLiteral("size");
    case UninstallerModel::Sort::name: return QStringLiteral("name");
    case UninstallerModel::Sort::lastUsed: return QStringLiteral("lastUsed");
    }
    // Reached only by a value outside the enumerators. Without a default label the compiler can
    // warn when a new sort order has no case here.
    return {};
}

// Passes empty hooks, so the constructor below fills in the system's own operations.
UninstallerModel::UninstallerModel(AppServices& app, QObject* parent)
    : UninstallerModel(app, AppUninstaller({}, ownDesktopID()), Hooks{}, parent)
{
}

UninstallerModel::UninstallerModel(AppServices& app, AppUninstaller engine, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_engine(std::move(engine))
    , m_hooks(std::move(hooks))
{
    // Fills the gaps in the hooks, so that later code can call these four without testing them.
    // beforeChange gets no default and may stay empty, which is why recycle() tests it before the
    // call.
    if (!m_hooks.trash)
        m_hooks.trash = std::make_shared<SystemTrash>();
    if (!m_hooks.running)
        m_hooks.running = systemRunning;
    // Taken from m_engine, because the parameter `engine` has already been moved from at this
    // point.
    if (!m_hooks.isInstalled)
        m_hooks.isInstalled = m_engine.installedCheck();
    if (!m_hooks.measure)
        m_hooks.measure = &AppUninstaller::size;
    // Sizes are measured one after another, below the screen's priority.
    m_measurePool.setMaxThreadCount(1);
    m_measurePool.setThreadPriority(QThread::LowPriority);
}

UninstallerModel::~UninstallerModel()
{
    // Tasks still running are waited for here. Their continuations belong to this object's thread,
    // which is blocked meanwhile, so none of them can start the next measurement during the wait.
    m_measurePool.waitForDone();
    m_pool.waitForDone();
}

// ---- plain state ---------------------------------------------------------------

void UninstallerModel::setTab(Tab tab)
{
    // An unchanged value sends no signal, here and in the similar setters below, so a view may
    // write back what it has just read without causing another update.
    if (tab == m_tab)
        return;
    m_tab = tab;
    emit changed();
}

void UninstallerModel::setSearch(const QString& search)
{
    if (search == m_search)
        return;
    m_search = search;
    emit changed();
}

void UninstallerModel::setSort(Sort sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    emit changed();
}

void UninstallerModel::setSelectedAppID(const std::optional<QString>& id)
{
    if (id == m_selectedAppID)
        return;
    // Must be stored before loadLeftovers(), which finds the application through selectedApp().
    m_selectedAppID = id;
    loadLeftovers();
    emit changed();
}

std::optional<InstalledApp> UninstallerModel::selectedApp() const
{
    // Empty both when nothing is selected and when the selected id is no longer listed; reload()
    // uses the second case to drop an outdated selection.
    if (!m_selectedAppID)
        return std::nullopt;
    for (const InstalledApp& app : m_apps) {
        if (app.id() == *m_selectedAppID)
            return app;
    }
    return std::nullopt;
}

void UninstallerModel::setChosen(const QString& path, bool chosen)
{
    // Compares the wish with the present membership: choosing a chosen path or clearing an absent
    // one does nothing.
    if (chosen == m_chosen.contains(path))
        return;
    if (chosen)
        m_chosen.insert(path);
    else
        m_chosen.remove(path);
    emit changed();
}

void UninstallerModel::setIncludeApp(bool include)
{
    if (include == m_includeApp)
        return;
    m_includeApp = include;
    emit changed();
}

void UninstallerModel::setChosenOrphan(const QString& path, bool chosen)
{
    if (chosen == m_chosenOrphans.contains(path))
        return;
    if (chosen)
        m_chosenOrphans.insert(path);
    else
        m_chosenOrphans.remove(path);
    emit changed();
}

void UninstallerModel::setOrphanGroup(const OrphanGroup& group, bool chosen)
{
    // Edits the set directly instead of calling setChosenOrphan(), so a group of twenty items
    // causes one update, not twenty.
    for (const AppLeftover& item : group.items) {
        if (chosen)
            m_chosenOrphans.insert(item.path);
        else
            m_chosenOrphans.remove(item.path);
    }
    emit changed();
}

void UninstallerModel::setMessage(std::optional<QString> message)
{
    if (message == m_message)
        return;
    m_message = std::move(message);
    emit changed();
}

void UninstallerModel::setErrorMessage(std::optional<QString> message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    emit changed();
}

// ---- derived values ------------------------------------------------------------

QList<InstalledApp> UninstallerModel::visibleApps() const
{
    // An empty search, or one of blanks only, lets the whole list through.
    const QString needle = trimSpacesAndTabs(m_search);
    QList<InstalledApp> result;
    for (const InstalledApp& app : m_apps) {
        if (needle.isEmpty() || app.name.contains(needle, Qt::CaseInsensitive)
            || app.bundleID.contains(needle, Qt::CaseInsensitive))
            result.append(app);
    }
    switch (m_sort) {
    case Sort::name:
        // No sorting here: the filtered list keeps the order in which the engine returned the
        // applications.
        break;
    case Sort::size: {
        // Unmeasured applications count as -1: below every measured one, 0 bytes included.
        const auto sizeOf = [&](const InstalledApp& app) { return m_sizes.value(app.id(), -1); };
        // Largest first; equal sizes keep their listed order. With sizes 0, unmeasured and 300 the
        // result is 300, 0, unmeasured, and rows move up as their sizes arrive.
        std::stable_sort(result.begin(), result.end(),
                         [&](const InstalledApp& a, const InstalledApp& b) { return sizeOf(a) > sizeOf(b); });
        break;
    }
    case Sort::lastUsed:
        // Never opened first, then the longest unused.
        std::stable_sort(result.begin(), result.end(), [](const InstalledApp& a, const InstalledApp& b) {
            // This test has to come first: with two undated applications, each would otherwise
            // sort before the other, which std::stable_sort does not allow. An undated one goes
            // before a dated one, and of two dated ones the earlier date wins.
            if (!b.lastUsed)
                return false;
            return !a.lastUsed || *a.lastUsed < *b.lastUsed;
        });
        break;
    }
    return result;
}

qint64 UninstallerModel::totalAppsBytes() const
{
    // Covers the sizes measured so far, whatever the search hides, so the sum grows while
    // measuring runs.
    qint64 total = 0;
    for (qint64 bytes : m_sizes)
        total += bytes;
    return total;
}

QList<AppLeftover> UninstallerModel::chosenLeftovers() const
{
    QList<AppLeftover> result;
    // Walks the list rather than the set, so the result keeps the listed order and a chosen path
    // that is no longer listed has no effect.
    for (const AppLeftover& item : m_leftovers) {
        if (m_chosen.contains(item.path))
            result.append(item);
    }
    return result;
}

QList<AppLeftover> UninstallerModel::chosenOrphanItems() const
{
    QList<AppLeftover> result;
    for (const OrphanGroup& group : m_orphans) {
        for (const AppLeftover& item : group.items) {
            if (m_chosenOrphans.contains(item.path))
                result.append(item);
        }
    }
    return result;
}

qint64 UninstallerModel::chosenBytes() const
{
    qint64 total = 0;
    for (const AppLeftover& item : chosenLeftovers())
        total += item.sizeBytes;
    // An application not measured yet adds 0. With leftovers of 10 and 20 bytes chosen and an
    // application of 300, the total is 330, or 30 until its size is known.
    if (m_includeApp && m_selectedAppID)
        total += m_sizes.value(*m_selectedAppID, 0);
    return total;
}

// ---- listing and measuring -----------------------------------------------------

void UninstallerModel::loadIfNeeded()
{
    // A list that was read but came back empty counts as not held, so the next call reads again.
    if (m_apps.isEmpty() && !m_loadingApps)
        reload();
}

void UninstallerModel::reload()
{
    if (m_loadingApps)
        return;
    m_loadingApps = true;
    emit changed();

    // The engine is captured by value, so the worker reads no member of this object.
    QFuture<QList<InstalledApp>> listing = m_pool.run([engine = m_engine] { return engine.installedApps(); });
    m_work = listing.then(this, [this](const QList<InstalledApp>& apps) {
        m_apps = apps;
        // Only sizes of applications still listed survive, which keeps totalAppsBytes() in step
        // with the list. A kept size is not taken again, since measure() skips ids that have one.
        QHash<QString, qint64> kept;
        for (const InstalledApp& app : apps) {
            if (m_sizes.contains(app.id()))
                kept.insert(app.id(), m_sizes.value(app.id()));
        }
        m_sizes = kept;
        m_loadingApps = false;
        // Runs after m_apps is replaced, so selectedApp() looks in the new list. Clearing the
        // selection empties the leftover pane as well.
        if (m_selectedAppID && !selectedApp())
            setSelectedAppID(std::nullopt);
        emit changed();
        measure(apps, 0);
    });
}

// Measures one application and lets its continuation call this again for the next, so the main
// thread stays free between steps. With A, B and C listed and B already known, it measures A,
// skips to C, and ends at index 3.
void UninstallerModel::measure(QList<InstalledApp> apps, qsizetype index)
{
    while (index < apps.size() && m_sizes.contains(apps[index].id()))
        ++index;
    if (index >= apps.size())
        return;
    // Copied out now because `apps` is moved into the continuation below.
    const QString id = apps[index].id();
    QFuture<qint64> size =
        m_measurePool.run([measure = m_hooks.measure, path = apps[index].path] { return measure(path); });
    m_work = size.then(this, [this, apps = std::move(apps), index, id](qint64 bytes) {
        // A size is kept only while its application is listed: the count of
        // sizes tells the page whether measuring still runs.
        const bool listed = std::any_of(m_apps.begin(), m_apps.end(),
                                        [&](const InstalledApp& app) { return app.id() == id; });
        if (listed) {
            m_sizes.insert(id, bytes);
            emit changed();
        }
        // Goes on even when the measured application has left the list, since the ones after it
        // still need their sizes.
        measure(apps, index + 1);
    });
}

// ---- leftover searches ---------------------------------------------------------

void UninstallerModel::loadLeftovers()
{
    // Raised before the early return, so clearing the selection also outdates a search still under
    // way. Selecting A and then B makes the count 1 and then 2; A's result arrives with 1 and is
    // dropped.
    ++m_leftoverGeneration;
    // Emptied at once, so that a removal cannot pick up the former application's files while the
    // new search runs.
    m_leftovers.clear();
    m_chosen.clear();
    m_includeApp = true;
    const std::optional<InstalledApp> app = selectedApp();
    if (!app)
        return;
    m_loadingLeftovers = true;

    const quint64 generation = m_leftoverGeneration;
    QFuture<QList<AppLeftover>> search = m_pool.run(
        [engine = m_engine, app = *app, installed = m_apps] { return engine.leftovers(app, installed); });
    m_work = search.then(this, [this, generation, id = app->id()](const QList<AppLeftover>& found) {
        // A newer search, or another selection, owns the pane now.
        if (generation != m_leftoverGeneration || m_selectedAppID != id)
            return;
        m_leftovers = found;
        // Everything found starts out chosen; the user clears what should stay.
        m_chosen.clear();
        for (const AppLeftover& item : found)
            m_chosen.insert(item.path);
        m_loadingLeftovers = false;
        emit changed();
    });
}

void UninstallerModel::loadOrphans()
{
    if (m_loadingOrphans)
        return;
    m_loadingOrphans = true;
    emit changed();

    QFuture<QList<OrphanGroup>> search = m_pool.run(
        [engine = m_engine, installed = m_apps, check = m_hooks.isInstalled] { return engine.orphans(installed, check); });
    m_work = search.then(this, [this](const QList<OrphanGroup>& groups) {
        m_orphans = groups;
        // Here nothing is chosen after a search, unlike the leftovers of a selected application.
        // Choices from an earlier search are forgotten.
        m_chosenOrphans.clear();
        m_orphansLoaded = true;
        m_loadingOrphans = false;
        emit changed();
    });
}

// ---- running instances and drops -----------------------------------------------

std::optional<pid_t> UninstallerModel::runningInstance(const InstalledApp& app) const
{
    const std::optional<AppUninstaller::Program> program = m_engine.program(app);
    // An application for which the engine names no program counts as not running.
    if (!program)
        return std::nullopt;
    return m_hooks.running(program->path, program->isAppImage);
}

void UninstallerModel::quit(const InstalledApp& app)
{
    // The answer is not awaited: the pane shows the state when next drawn.
    if (const std::optional<pid_t> pid = runningInstance(app))
        ::kill(*pid, SIGTERM);
}

void UninstallerModel::reveal(const QString& droppedPath)
{
    // The members are set directly, without setTab() and setSearch(), to avoid a signal for each
    // step.
    m_tab = Tab::apps;
    if (const std::optional<QString> id = m_engine.listedApp(droppedPath, m_apps)) {
        // A search left in place could hide the application about to be selected.
        m_search.clear();
        setSelectedAppID(*id);
        // Needed even though setSelectedAppID() signals too: that call stays silent when the
        // application was already selected, and the tab or search may still have changed.
        emit changed();
        return;
    }
    m_errorMessage = L("%@ is not in the Applications folder, so it cannot be uninstalled here.", {fileName(droppedPath)});
    emit changed();
}

bool UninstallerModel::acceptDrop(const QList<QUrl>& urls)
{
    // Stops at the first match; later files of the same drop are not looked at. An application
    // file that is not listed also counts as accepted, and reveal() then shows the error for it.
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // A listed program's folder is no application file by its form alone.
        if (m_engine.isApplicationFile(resolved(path)) || m_engine.listedApp(path, m_apps)) {
            reveal(path);
            return true;
        }
    }
    return false;
}

void UninstallerModel::showInFileManager(const QString& path) const
{
    FileManagerReveal::reveal(path);
}

// ---- removals ------------------------------------------------------------------

QFuture<UninstallerModel::Recycled> UninstallerModel::recycle(QList<TrashItem> items)
{
    // The task holds copies of all it needs, with shared ownership of the trash, and hands its
    // outcome back as a value. An item that fails is noted with its reason and the loop goes on,
    // so one failure does not hold back the rest.
    return m_pool.run([items = std::move(items), engine = m_engine, trash = m_hooks.trash, running = m_hooks.running,
                       beforeChange = m_hooks.beforeChange] {
        Recycled result;
        FolderTrash folders(trash);
        for (const TrashItem& item : items) {
            // Each item is checked again just before its own move.
            if (item.app) {
                // An application's record gets two checks, not running and still as listed; a
                // leftover has only its path to check.
                const std::optional<AppUninstaller::Program> program = engine.program(*item.app);
                if (program && running(program->path, program->isAppImage)) {
                    result.failures.append({item.path, L("%@ is open. Quit it first, then uninstall.", {item.app->name})});
                    continue;
                }
                if (!engine.isSafeToRemove(*item.app)) {
                    result.failures.append({item.path, L("it changed since the list was made")});
                    continue;
                }
            } else if (!engine.isSafeToRemove(item.path)) {
                result.failures.append({item.path, ToolError::notFound(item.path).errorDescription()});
                continue;
            }
            // A leftover listed as a link goes itself; an application file must
            // still be the regular file just checked.
            const FolderTrash::Expected expected{FolderTrash::identityOf(item.path), !item.app};
            try {
                const QString root = engine.removalRoot(item.path);
                // Failure has two forms here: a returned refusal, or an exception caught below.
                // Both end up in `failures`. The path is normalized as text only, because
                // resolving it would replace a link by its target.
                if (const auto refusal = folders.trash(root, DirectoryAuthorizer::lexicallyNormalize(item.path), expected, [&] {
                        if (beforeChange)
                            beforeChange(item.path);
                    })) {
                    result.failures.append({item.path, FolderTrash::reasonText(*refusal)});
                    continue;
                }
                // Recorded in the item's own spelling, not the normalized one, because the finish
                // steps look results up by the listed path.
                result.moved.insert(item.path);
            } catch (const std::exception& error) {
                result.failures.append({item.path, FileErrorMapper::map(error, item.path).errorDescription()});
            }
        }
        return result;
    });
}

QString UninstallerModel::failureText(const Recycled& result) const
{
    // Needs at least one failure, which both callers check first. Three failures starting with
    // "/data/x" read as 3 items with "x" and its reason as the example.
    const auto& [path, reason] = result.failures.first();
    return Ln("%@ item(s) could not be moved (e.g. %@: %@).", result.failures.size(),
              {result.failures.size(), fileName(path), reason});
}

void UninstallerModel::uninstallSelected()
{
    const std::optional<InstalledApp> app = selectedApp();
    if (!app || m_removing)
        return;
    // An early answer for the user before work starts; recycle() repeats the check, since the
    // program may be opened in between. With the application left out, a running instance does not
    // block removing its leftovers.
    if (m_includeApp && runningInstance(*app)) {
        setErrorMessage(L("%@ is open. Quit it first, then uninstall.", {app->name}));
        return;
    }
    QList<TrashItem> items;
    if (m_includeApp) {
        if (!m_engine.isSafeToRemove(*app)) {
            setErrorMessage(L("%@ cannot be uninstalled: %@",
                              {app->name, app->protectedReason.value_or(L("it changed since the list was made"))}));
            return;
        }
        items.append({app->path, *app});
    }
    // Leftovers the check refuses now are left out without a word.
    QList<AppLeftover> safe;
    for (const AppLeftover& item : chosenLeftovers()) {
        if (m_engine.isSafeToRemove(item.path)) {
            safe.append(item);
            items.append({item.path, std::nullopt});
        }
    }
    if (items.isEmpty())
        return;

    // Blocks both kinds of removal until the activity has been recorded and the lists trimmed, not
    // merely until the files have moved.
    m_removing = true;
    emit changed();
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    // Counted before `items` is moved away. It includes the application, so with three leftovers
    // it is 4.
    const qsizetype tried = items.size();
    const bool included = m_includeApp;
    QFuture<Recycled> moving = recycle(std::move(items));
    // The application, the leftovers and the include flag are captured as they were at the start,
    // because selection and choices can change while files move.
    m_work = moving.then(this, [this, app = *app, included, safe, tried, startedAt](const Recycled& result) {
        finishUninstall(app, included, safe, tried, result, startedAt);
    });
}

void UninstallerModel::finishUninstall(const InstalledApp& app, bool included, const QList<AppLeftover>& safe,
                                       qsizetype tried, const Recycled& result, const QDateTime& startedAt)
{
    for (const auto& [path, reason] : result.failures)
        m_app.log().error(logCategory, QStringLiteral("Could not move an item to the Trash: ") + reason);
    const bool appMoved = included && result.moved.contains(app.path);
    // The application's share counts only if it really moved, and is 0 when its size was not
    // measured. Application 300, leftovers 10, 20 and 40 with the last one failing: freed is 330
    // and moved is 3.
    qint64 freed = appMoved ? m_sizes.value(app.id(), 0) : 0;
    for (const AppLeftover& item : safe) {
        if (result.moved.contains(item.path))
            freed += item.sizeBytes;
    }
    const qsizetype moved = result.moved.size();
    m_app.recordSavings(freed, moved, SavingsSource::uninstaller);
    // The bytes that really moved: items that failed free nothing.
    if (appMoved)
        m_message = L("%@ was moved to the Trash with %@ of its files (%@). Empty the Trash to free the space.",
                      {app.name, moved - 1, formatFileBytes(freed)});
    else
        m_message = Ln("Moved %@ item(s) to the Trash.", moved, {moved});
    if (!result.failures.isEmpty())
        m_errorMessage = failureText(result);
    // The result is shown now; the lists change only after the audit step below has finished.
    emit changed();

    const QString summary = Ln("Uninstalled %@: %@ of %@ item(s) moved to the Trash", tried, {app.name, moved, tried});
    QFuture<void> recorded = m_app.audit(toolID, summary, tried, result.failures.size(), startedAt,
                                         AppServices::AuditFailureLine{logCategory,
                                                                    QStringLiteral("Could not record uninstall activity: ")});
    m_work = recorded.then(this, [this, app, appMoved, movedPaths = result.moved] {
        // Only what moved leaves the list and the choice. Failed items stay listed and keep their
        // check mark, ready for another try.
        m_leftovers.removeIf([&](const AppLeftover& item) { return movedPaths.contains(item.path); });
        for (const QString& path : movedPaths)
            m_chosen.remove(path);
        m_removing = false;
        if (appMoved) {
            m_apps.removeIf([&](const InstalledApp& listed) { return listed.id() == app.id(); });
            m_sizes.remove(app.id());
            setSelectedAppID(std::nullopt);
        }
        emit changed();
    });
}

void UninstallerModel::removeChosenOrphans()
{
    if (m_removing)
        return;
    QList<AppLeftover> items;
    QList<TrashItem> trashItems;
    // Each chosen item is checked now and again in recycle(); refused ones are left out, and if
    // none remain nothing starts.
    for (const AppLeftover& item : chosenOrphanItems()) {
        if (m_engine.isSafeToRemove(item.path)) {
            items.append(item);
            trashItems.append({item.path, std::nullopt});
        }
    }
    if (items.isEmpty())
        return;

    m_removing = true;
    emit changed();
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    QFuture<Recycled> moving = recycle(std::move(trashItems));
    m_work = moving.then(this, [this, items, startedAt](const Recycled& result) {
        finishOrphans(items, result, startedAt);
    });
}

void UninstallerModel::finishOrphans(const QList<AppLeftover>& items, const Recycled& result, const QDateTime& startedAt)
{
    for (const auto& [path, reason] : result.failures)
        m_app.log().error(logCategory, QStringLiteral("Could not move an item to the Trash: ") + reason);
    qint64 freed = 0;
    // Adds up the sizes found by the search, for moved items only.
    for (const AppLeftover& item : items) {
        if (result.moved.contains(item.path))
            freed += item.sizeBytes;
    }
    const qsizetype moved = result.moved.size();
    m_app.recordSavings(freed, moved, SavingsSource::uninstaller);
    m_message = Ln("Moved %@ leftover item(s) to the Trash (%@). Empty the Trash to free the space.", moved,
                   {moved, formatFileBytes(freed)});
    if (!result.failures.isEmpty())
        m_errorMessage = failureText(result);
    emit changed();

    const QString summary = Ln("Moved %@ leftover item(s) of removed apps to the Trash", moved, {moved});
    QFuture<void> recorded = m_app.audit(toolID, summary, items.size(), result.failures.size(), startedAt,
                                         AppServices::AuditFailureLine{logCategory,
                                                                    QStringLiteral("Could not record uninstall activity: ")});
    m_work = recorded.then(this, [this, movedPaths = result.moved] {
        QList<OrphanGroup> kept;
        // The loop variable is a copy on purpose: items are taken out of it and the list is
        // rebuilt from the groups that still hold something. A group with two items of which one
        // moved stays with one; if both moved, it disappears.
        for (OrphanGroup group : m_orphans) {
            group.items.removeIf([&](const AppLeftover& item) { return movedPaths.contains(item.path); });
            if (!group.items.isEmpty())
                kept.append(group);
        }
        m_orphans = kept;
        for (const QString& path : movedPaths)
            m_chosenOrphans.remove(path);
        // Released last, once the lists no longer offer the moved paths for another removal.
        m_removing = false;
        emit changed();
    });
}

} // namespace velmora::app

namespace velmora {

// These specializations sit in the outer namespace, where allCases is declared. The lists are
// written by hand, so a new enumerator must be added here as well.
template <>
QList<app::UninstallerModel::Tab> allCases<app::UninstallerModel::Tab>()
{
    return {app::UninstallerModel::Tab::apps, app::UninstallerModel::Tab::leftovers};
}

template <>
QList<app::UninstallerModel::Sort> allCases<app::UninstallerModel::Sort>()
{
    // Keep in step with the switch in toRaw() and the one in visibleApps(), which name the same
    // three cases.
    return {app::UninstallerModel::Sort::size, app::UninstallerModel::Sort::name,
            app::UninstallerModel::Sort::lastUsed};
}

} // namespace velmora
