/*
 * Lists the current user's processes from the numeric folders of /proc; the searches by name and
 * by file both run over that list. A process can exit between being listed and being examined
 * further, so a failed read or stat counts as no match instead of an error.
 */
#include "Platform/RunningApplications.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora::RunningApplications {

namespace {

// /proc/<pid>/environ of a program with a huge environment is read only this far.
constexpr qint64 maximumEnvironmentBytes = 1 << 20;
// The kernel keeps at most this many bytes of a process name in comm.
constexpr qint64 maximumCommBytes = 64;

// readlink writes no terminating zero, so the returned length bounds the string. The kernel marks
// a removed executable: "/usr/bin/app (deleted)" becomes "/usr/bin/app", which keeps a program
// recognisable by name after its file was replaced.
QString readLink(const QByteArray& path)
{
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(path.constData(), buffer.data(), size_t(buffer.size()));
    if (length <= 0)
        return {};
    QString target = QString::fromUtf8(buffer.constData(), qsizetype(length));
    static const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return target;
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray readSmallFile(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return file.read(limit);
}

bool environmentNames(const QString& procRoot, pid_t pid, const QString& name, const QString& value)
{
    const QByteArray wanted = name.toUtf8() + '=' + value.toUtf8();
    const QByteArray environment =
        readSmallFile(procRoot + u'/' + QString::number(pid) + QStringLiteral("/environ"), maximumEnvironmentBytes);
    // Entries in environ are separated by zero bytes. Comparing whole entries keeps a longer value
    // that merely begins with the wanted one from matching.
    for (const QByteArray& entry : environment.split('\0')) {
        if (entry == wanted)
            return true;
    }
    return false;
}

} // namespace

QList<RunningProcess> ofCurrentUser(const QString& procRoot)
{
    QList<RunningProcess> processes;
    const uid_t uid = ::getuid();
    const pid_t self = ::getpid();
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        // Names such as "self" or "sys" do not convert to a number and are skipped.
        if (!numeric || pid <= 0 || pid == self)
            continue;
        const QString folder = procRoot + u'/' + entry;
        const QByteArray native = QFile::encodeName(folder);
        struct stat info {};
        // The folder's owner is the process's effective uid.
        if (::stat(native.constData(), &info) != 0 || info.st_uid != uid)
            continue;
        RunningProcess process;
        process.pid = pid;
        process.executable = readLink(native + "/exe");
        if (!process.executable.isEmpty()) {
            process.name = process.executable.section(u'/', -1);
        } else {
            // comm ends with a newline, which trimmed() removes. The executable stays empty for
            // such a process, so only its name identifies it.
            process.name = QString::fromUtf8(readSmallFile(folder + QStringLiteral("/comm"), maximumCommBytes)).trimmed();
        }
        if (process.name.isEmpty())
            continue; // gone while it was read
        processes.append(process);
    }
    return processes;
}

bool anyNamed(const QStringList& names)
{
    // Spares the walk through /proc when nothing could match.
    if (names.isEmpty())
        return false;
    for (const RunningProcess& process : ofCurrentUser()) {
        if (names.contains(process.name))
            return true;
    }
    return false;
}

std::optional<pid_t> findRunning(const QString& path, const QString& environmentName)
{
    struct stat wanted {};
    // A path that does not exist ends the search here, even when an environment name is given.
    if (::stat(QFile::encodeName(path).constData(), &wanted) != 0)
        return std::nullopt;
    const QString procRoot = QStringLiteral("/proc");
    for (const RunningProcess& process : ofCurrentUser(procRoot)) {
        struct stat running {};
        const QByteArray exe = QFile::encodeName(procRoot + u'/' + QString::number(process.pid) + QStringLiteral("/exe"));
        // stat through the link reaches the very file the process runs, also
        // when it was started through another name.
        if (::stat(exe.constData(), &running) == 0 && running.st_dev == wanted.st_dev && running.st_ino == wanted.st_ino)
            return process.pid;
        // Tried only after the file comparison failed for this process. The value is compared as
        // text, so here the path must be spelled exactly as in the environment, unlike the device
        // and inode test above.
        if (!environmentName.isEmpty() && environmentNames(procRoot, process.pid, environmentName, path))
            return process.pid;
    }
    return std::nullopt;
}

} // namespace velmora::RunningApplications
