/*
 * Gives each test its own folder and points HOME and the XDG variables into it, putting the former
 * environment back and deleting the folder at the end. The base folder is worked out once and
 * kept, because its default depends on the HOME that the fixture replaces. The free functions help
 * with permission cases: opening a path for other users, then running a check in a child process
 * without root rights.
 */
#include "Support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {

namespace {

// Paired by index with the values array in the TestFolder constructor, so both must keep the same
// order and length.
constexpr const char* kEnvNames[5] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};

QString computeRoot()
{
    const QByteArray fromEnv = qgetenv("QUENFOLD_TEST_ROOT");
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    return QDir::homePath() + QStringLiteral("/quenfold-test-area");
}

} // namespace

QString testRoot()
{
    // The static keeps the first answer. The constructor asks for it before it changes HOME;
    // computed again later, the default root would land inside the test's own home.
    static const QString root = computeRoot();
    return root;
}

TestFolder::TestFolder()
{
    // Null when no test is running, hence the fallback name.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = info ? QString::fromUtf8(info->test_suite_name()) + u'.' + QString::fromUtf8(info->name())
                        : QStringLiteral("test");
    // Parameterized tests have slashes in their names, which would make nested folders:
    // "Sizes/Fit.Works/0" becomes "Sizes_Fit.Works_0".
    name.replace(u'/', u'_');
    m_path = testRoot() + u'/' + name + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir().mkpath(m_path);
    const QString values[5] = {home(), home() + QStringLiteral("/.local/share"), home() + QStringLiteral("/.config"),
                               home() + QStringLiteral("/.cache"), home() + QStringLiteral("/.local/state")};
    QDir().mkpath(home());
    for (int i = 0; i < 5; ++i) {
        // Whether the variable was set is kept apart from its value, so that the destructor can
        // unset it again instead of leaving it empty.
        m_hadEnv[i] = qEnvironmentVariableIsSet(kEnvNames[i]);
        m_savedEnv[i] = qgetenv(kEnvNames[i]);
        qputenv(kEnvNames[i], values[i].toLocal8Bit());
    }
    QStandardPaths::setTestModeEnabled(false);
}

TestFolder::~TestFolder()
{
    for (int i = 0; i < 5; ++i) {
        if (m_hadEnv[i])
            qputenv(kEnvNames[i], m_savedEnv[i]);
        else
            qunsetenv(kEnvNames[i]);
    }
    // Restore permissions a test may have taken away, then remove the folder.
    QDir(m_path).removeRecursively();
    // Still there means that something could not be deleted, such as the entries of a folder
    // without write permission; the second try follows the chmod.
    if (QFileInfo::exists(m_path)) {
        const QByteArray command = "chmod -R u+rwx '" + QFile::encodeName(m_path) + "' 2>/dev/null";
        if (std::system(command.constData()) == 0)
            QDir(m_path).removeRecursively();
    }
}

QString TestFolder::file(const QString& relative) const
{
    return m_path + u'/' + relative;
}

QString TestFolder::write(const QString& relative, const QByteArray& bytes) const
{
    const QString target = file(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << target.toStdString();
    out.write(bytes);
    return target;
}

QString TestFolder::writeScript(const QString& relative, const QByteArray& body) const
{
    const QString target = write(relative, "#!/bin/sh\n" + body);
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther);
    return target;
}

QString TestFolder::mkdir(const QString& relative) const
{
    const QString target = file(relative);
    QDir().mkpath(target);
    return target;
}

bool isRoot()
{
    return ::geteuid() == 0;
}

int runAsUnprivileged(const std::function<int()>& check)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (::geteuid() == 0) {
            // Groups go first and the user ID last: once the user ID is dropped, the process may
            // no longer change its groups. If a step fails, the child ends with 254 before the
            // check runs.
            const gid_t groups[] = {65534};
            if (::setgroups(1, groups) != 0 || ::setresgid(65534, 65534, 65534) != 0
                || ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(254);
        }
        ::_exit(check() & 0xff);
    }
    int status = 0;
    // A child killed by a signal has no exit status, so it also yields -1.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void openForOthers(const QString& path)
{
    QString current = path;
    const QString root = testRoot();
    while (!current.isEmpty()) {
        struct stat info {};
        const QByteArray encoded = QFile::encodeName(current);
        // Adds bits and removes none: a folder of mode 0700 becomes 0755, a file of mode 0600
        // becomes 0644.
        if (::stat(encoded.constData(), &info) == 0)
            ::chmod(encoded.constData(), (info.st_mode & 07777) | (S_ISDIR(info.st_mode) ? 0055 : 0044));
        if (current == root || current == QStringLiteral("/"))
            break;
        current = QFileInfo(current).absolutePath();
    }
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void makeLink(const QString& target, const QString& link)
{
    // ASSERT_EQ returns from this function only; the calling test goes on with the failure
    // recorded.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0)
        << link.toStdString();
}

} // namespace velmora::test
