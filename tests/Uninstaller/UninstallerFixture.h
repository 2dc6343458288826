/*
 * Sets up what the uninstaller tests share: a home folder with desktop entries, AppImages and data
 * files, and a UninstallerModel that works on it. Hooks stand in for the parts a test has to
 * control: trashing can refuse paths, measuring can be held or given fixed sizes, and no program
 * counts as running by default. A test writes its files, builds the model with uninstaller(), and
 * then calls listAndMeasure and select, which wait for the model's work to end.
 */
#pragma once

#include "Platform/FileTrashing.h"
#include "Platform/SystemTrash.h"
#include "Store/ConversationStore.h"
#include "Support/AppFixture.h"
#include "Support/WaitFor.h"
#include "Uninstaller/UninstallerModel.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

namespace velmora::test {

using namespace velmora::app;

inline constexpr int patienceMs = 30000;

// The system Trash, except for the paths it is told to refuse.
class RefusingTrash final : public FileTrashing {
public:
    explicit RefusingTrash(QStringList refused) : m_refused(std::move(refused)) {}
    std::optional<QString> trash(const QString& path) const override
    {
        // The entry "*" refuses every path. A refusal is thrown as EACCES, and nothing is moved.
        if (m_refused.contains(path) || m_refused.contains(QStringLiteral("*")))
            throw std::system_error(EACCES, std::generic_category());
        return SystemTrash().trash(path);
    }

private:
    QStringList m_refused;
};

// Holds the measuring of one path until released, so that the applications
// after it stay unmeasured.
struct MeasureGate {
    std::mutex mutex;
    std::condition_variable released;
    // Stays true once set, so a measurement that reaches the held path after release() does not
    // wait.
    bool open = false;
    QString heldPath;
    // Sizes given instead of measured.
    QHash<QString, qint64> fixed;

    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }
};

struct UninstallerFixture : AppFixture {
    QString entries = folder.mkdir(QStringLiteral("home/.local/share/applications"));
    QString systemData = folder.mkdir(QStringLiteral("system/share"));
    std::shared_ptr<MeasureGate> gate = std::make_shared<MeasureGate>();

    UninstallerFixture(bool withDatabase = true)
    {
        if (!withDatabase) {
            // A folder where the database file should be: it cannot open.
            QDir().mkpath(databasePath);
        }
        // Comes after the folder above is in place, since the database path must be blocked before
        // it is opened.
        make();
    }

    QString entry(const QString& id, const QString& name, const QByteArray& more = {}) const
    {
        // The text in more follows the Exec line. Tests fill it with '#', a comment in a desktop
        // entry, to make the file larger.
        return folder.write(QStringLiteral("home/.local/share/applications/") + id + QStringLiteral(".desktop"),
                            "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=/opt/" + id.toUtf8()
                                + "\n" + more);
    }

    QString appImage(const QString& name, const QByteArray& body = QByteArray(4096, '\0')) const
    {
        // Bytes 8 to 10 are overwritten with the AppImage mark, so the file keeps the length of
        // body, 4096 by default.
        QByteArray bytes = body;
        bytes.replace(8, 3, QByteArray("AI\x02", 3));
        return folder.write(QStringLiteral("home/Applications/") + name, bytes);
    }

    QString data(const QString& relative, qsizetype bytes) const
    {
        return folder.write(QStringLiteral("home/") + relative, QByteArray(bytes, 'd'));
    }

    std::unique_ptr<UninstallerModel> uninstaller(UninstallerModel::Hooks hooks = {})
    {
        AppUninstaller::Folders folders;
        folders.home = folder.home();
        folders.systemDataFolders = QStringList{systemData};
        if (!hooks.measure) {
            // The hook holds its own share of the gate, so the gate lives as long as the hook
            // does.
            hooks.measure = [gate = gate](const QString& path) {
                // Waiting gives up the mutex, which lets release() take it. Otherwise it is held
                // while measuring, so measurements through one gate run one at a time.
                std::unique_lock lock(gate->mutex);
                if (!gate->heldPath.isEmpty() && path == gate->heldPath)
                    gate->released.wait(lock, [&] { return gate->open; });
                // The real size is worked out even when a fixed one exists, because the default
                // argument is evaluated first.
                return gate->fixed.value(path, AppUninstaller::size(path));
            };
        }
        if (!hooks.running)
            hooks.running = [](const QString&, bool) { return std::optional<pid_t>(); };
        return std::make_unique<UninstallerModel>(
            *model, AppUninstaller(folders, QStringLiteral("quenfold"), UninstallerTable::freedesktop()),
            std::move(hooks));
    }

    QList<ToolInvocationRecord> records() const { return model->store()->invocations(std::nullopt, 10); }
    QString trashed(const QString& name) const { return folder.home() + QStringLiteral("/.local/share/Trash/files/") + name; }
};

inline QStringList names(const QList<InstalledApp>& apps)
{
    QStringList result;
    for (const InstalledApp& app : apps)
        result.append(app.name);
    return result;
}

// An ASSERT that fails here leaves only this helper; the calling test goes on.
inline void listAndMeasure(UninstallerModel& model)
{
    model.reload();
    ASSERT_TRUE(waitFor([&] { return !model.loadingApps() && model.sizes().size() == model.apps().size(); },
                        patienceMs));
}

inline void select(UninstallerModel& model, const QString& id)
{
    model.setSelectedAppID(id);
    ASSERT_TRUE(waitFor([&] { return !model.loadingLeftovers(); }, patienceMs));
}

inline void setTimes(const QString& path, qint64 accessed, qint64 modified)
{
    // utimensat takes the access time first and the modification time second.
    const timespec times[2] = {{accessed, 0}, {modified, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}


} // namespace velmora::test
