/*
 * Works out where data and configuration folders lie, opens or creates them, and sets damaged
 * files aside. The lookup functions create nothing; openStoreFolder, makePath and keepAside act on
 * the disk. openStoreFolder asks baseFolderOf whether the folder lies below a base: if so,
 * SafeMove::openBeneath does the opening, otherwise the path is opened directly. Failures there
 * and in makePath leave as PlatformError, while keepAside answers with an empty optional.
 */
#include "Platform/Directories.h"

#include "Platform/NativeName.h"
#include "Platform/PlatformError.h"
#include "Platform/SafeMove.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace velmora::Directories {

QString dataHome()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : base;
}

QString configHome(const QString& home)
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or empty variable is not an absolute path either, so it also ends in the default
    // below.
    if (QDir::isAbsolutePath(configured))
        return configured;
    return home + QStringLiteral("/.config");
}

QString homeTrash()
{
    return dataHome() + QStringLiteral("/Trash");
}

QStringList systemDataFolders()
{
    QStringList folders;
    for (const QString& folder : qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts)) {
        // Relative entries are invalid and ignored, as the base directory rules say.
        if (folder.startsWith(u'/'))
            folders.append(folder);
    }
    if (folders.isEmpty())
        folders = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    return folders;
}

QString baseFolderOf(const QString& path)
{
    for (const QString& base : {dataHome(), configHome(QDir::homePath())}) {
        const QString clean = QDir::cleanPath(base);
        // The added slash ends the match at a component border: with the base "/home/u/.config",
        // "/home/u/.config2/a" does not match. The size test also turns down the base followed by
        // a bare slash. `path` itself is not cleaned here, so callers pass it cleaned.
        if (clean != QLatin1String("/") && path.startsWith(clean + u'/') && path.size() > clean.size() + 1)
            return clean;
    }
    return {};
}

UniqueFd openStoreFolder(const QString& folder, bool create, mode_t mode)
{
    const QString clean = QDir::cleanPath(folder);
    const QString base = baseFolderOf(clean);
    if (!base.isEmpty()) {
        if (create)
            makePath(base, mode);
        // A mount below the base (a folder kept on another disk) is the
        // user's own doing, not a link slipped in: it is entered.
        return SafeMove::openBeneath(base, clean, create, mode, nullptr, true);
    }
    if (create)
        makePath(clean, mode);
    UniqueFd fd(::open(NativeName::encode(clean).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen())
        throw PlatformError::posix(errno);
    return fd;
}

void makePath(const QString& path, mode_t mode)
{
    const QByteArray encoded = NativeName::encode(path);
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder.
    if (::stat(encoded.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return;
        throw PlatformError::posix(ENOTDIR);
    }
    const qsizetype slash = path.lastIndexOf(u'/');
    // Parents come first, as mkdir makes one level only. The recursion ends at "/a", whose slash
    // is at 0, or at a name without a slash.
    if (slash > 0)
        makePath(path.left(slash), mode);
    if (::mkdir(encoded.constData(), mode) == 0)
        return;
    if (errno != EEXIST)
        throw PlatformError::posix(errno);
    // Another process created something there between the check and here.
    if (::stat(encoded.constData(), &info) != 0)
        throw PlatformError::posix(errno);
    if (!S_ISDIR(info.st_mode))
        throw PlatformError::posix(ENOTDIR);
}

std::optional<QString> keepAside(const QString& path, bool keepInPlace)
{
    constexpr int kMaxAttempts = 100;
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot that opens the file name starts no extension, nor does one in a parent folder:
    // "/a/.conf" has its slash at 2 and its dot at 3, so the suffix goes after the whole name.
    const bool hasExtension = dot > slash + 1;
    const QString stem = hasExtension ? path.left(dot) : path;
    const QString extension = hasExtension ? path.mid(dot) : QString();
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QByteArray from = NativeName::encode(path);
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        const QString number = attempt == 1 ? QString() : u'-' + QString::number(attempt);
        const QString aside = stem + QStringLiteral(".damaged-") + stamp + number + extension;
        const QByteArray to = NativeName::encode(aside);
        // Both calls fail with EEXIST when the new name is taken, so an earlier kept file is never
        // overwritten and the loop tries the next number.
        const int placed = keepInPlace ? ::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0)
                                       : ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (placed == 0)
            return aside;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace velmora::Directories
