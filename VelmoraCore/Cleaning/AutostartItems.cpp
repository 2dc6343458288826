/*
 * Lists the XDG autostart entries of the user's and the system's folders and switches single
 * entries on or off. An entry is known by its file name: the user's folder comes first, then the
 * system folders in order, and the first readable file of a name decides. Switching takes the
 * bytes that count now, passes them through withState() and compares the result with what is on
 * disk. Depending on that, the user's copy is trashed, left alone or written, while system folders
 * are only read. All state lives in the files, so list() and setEnabled() read them afresh.
 */
#include "Cleaning/AutostartItems.h"

#include "Cleaning/StartupError.h"
#include "Organizer/FolderTrash.h"
#include "Platform/AtomicFile.h"
#include "Platform/DesktopEntry.h"
#include "Platform/Directories.h"
#include "Platform/NativeName.h"
#include "Platform/PlatformError.h"
#include "Platform/SafeMove.h"
#include "Platform/SmallFile.h"
#include "Store/DataFolder.h"
#include "Store/ToolError.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace velmora {

namespace {

constexpr auto entrySuffix = ".desktop";
constexpr auto mainGroup = "[Desktop Entry]";
constexpr auto hiddenKey = "Hidden";
constexpr auto gnomeEnabledKey = "X-GNOME-Autostart-enabled";
// Autostart entries are readable by all, like the session writes them.
constexpr mode_t entryMode = 0644;
constexpr mode_t folderMode = 0755;

// The size test refuses a bare ".desktop", which has no name before the suffix. The name is later
// joined to folder paths, so setEnabled() checks it again instead of relying on list().
bool isPlainEntryName(const QString& name)
{
    return name.endsWith(QLatin1String(entrySuffix)) && name.size() > qsizetype(qstrlen(entrySuffix))
        && isChangeableStartupLabel(name);
}

// Links to files are included, but without QDir::Hidden dot files are not. A missing folder gives
// an empty list, and the order is left to list().
QStringList entryNames(const QString& folder)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort)) {
        if (isPlainEntryName(name))
            names.append(name);
    }
    return names;
}

// The bytes of the entry at `path` (links followed), when it is a desktop
// entry DesktopEntry::read would take.
std::optional<QByteArray> readBytes(const QString& path)
{
    std::optional<QByteArray> bytes = SmallFile::read(path, DesktopEntry::maximumBytes);
    // Parsing is only a test here; the raw bytes are returned so that withState() can keep
    // comments, order and unknown keys as they are.
    if (!bytes || !DesktopEntry::parse(*bytes))
        return std::nullopt;
    return bytes;
}

// As readBytes(), for the entry `name` of the open folder `folder` (a link
// there is read through).
std::optional<QByteArray> readBytesAt(int folder, const QByteArray& name)
{
    std::optional<QByteArray> bytes = SmallFile::readAt(folder, name, DesktopEntry::maximumBytes);
    if (!bytes || !DesktopEntry::parse(*bytes))
        return std::nullopt;
    return bytes;
}

// A closing semicolon adds no item: "GNOME;KDE;" gives two.
QStringList listValue(const QString& value)
{
    QStringList items = value.split(u';', Qt::SkipEmptyParts);
    for (QString& item : items)
        item = item.trimmed();
    return items;
}

// Compares whole items, case-sensitively. An empty list on either side gives false, so with no
// known desktop an OnlyShowIn entry is left out and a NotShowIn entry stays.
bool intersects(const QStringList& a, const QStringList& b)
{
    return std::any_of(a.begin(), a.end(), [&](const QString& item) { return b.contains(item); });
}

// The key of an entry line, or empty for headers, comments and blank lines.
QByteArray keyOf(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#') || trimmed.startsWith('['))
        return {};
    // "Hidden = true" gives "Hidden"; a line without "=" or starting with it has no key.
    const qsizetype equals = trimmed.indexOf('=');
    return equals <= 0 ? QByteArray() : trimmed.left(equals).trimmed();
}

} // namespace

// m_root is computed from the member m_userFolder, not the parameter, so m_userFolder must stay
// declared before it in the class.
AutostartItems::AutostartItems(QString userFolder, QStringList systemFolders, QStringList currentDesktops,
                               std::shared_ptr<const FileTrashing> trash)
    : m_userFolder(QDir::cleanPath(userFolder))
    , m_root(DataFolder::folderOf(m_userFolder))
    , m_systemFolders(std::move(systemFolders))
    , m_currentDesktops(std::move(currentDesktops))
    , m_trash(std::move(trash))
{
}

QString AutostartItems::defaultUserFolder()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset, empty or relative XDG_CONFIG_HOME falls back to ~/.config.
    const QString home = QDir::isAbsolutePath(configured) ? configured : QDir::homePath() + QStringLiteral("/.config");
    return home + QStringLiteral("/autostart");
}

QStringList AutostartItems::defaultSystemFolders()
{
    QStringList folders;
    for (const QString& folder : qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            folders.append(folder + QStringLiteral("/autostart"));
    }
    // Also reached when the variable is set but holds only relative paths.
    if (folders.isEmpty())
        folders.append(QStringLiteral("/etc/xdg/autostart"));
    return folders;
}

QStringList AutostartItems::defaultCurrentDesktops()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
}

QList<StartupItem> AutostartItems::list() const
{
    const QStringList folders = QStringList{m_userFolder} + m_systemFolders;
    QStringList names;
    for (const QString& folder : folders)
        names += entryNames(folder);
    // Sorting brings equal names from different folders together, which std::unique needs to drop
    // the repeats.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());

    QList<StartupItem> items;
    for (const QString& name : names) {
        // The first readable entry counts; the one below it fills in what
        // a bare "Hidden=true" entry leaves out.
        std::optional<DesktopEntry> top;
        std::optional<DesktopEntry> below;
        QString path;
        for (const QString& folder : folders) {
            std::optional<DesktopEntry> entry = DesktopEntry::read(folder + u'/' + name);
            if (!entry)
                continue;
            if (!top) {
                top = std::move(entry);
                path = folder + u'/' + name;
            } else {
                below = std::move(entry);
                break;
            }
        }
        if (!top)
            continue;
        // A key present in the top entry wins even when its value is empty; the lower entry
        // answers only for missing keys.
        const auto value = [&](const QString& key) {
            return top->contains(key) || !below ? top->value(key) : below->value(key);
        };
        if (value(QStringLiteral("Type")) != QLatin1String("Application")
            || value(QStringLiteral("NoDisplay")) == QLatin1String("true"))
            continue;
        const QStringList onlyShowIn = listValue(value(QStringLiteral("OnlyShowIn")));
        if (!onlyShowIn.isEmpty() && !intersects(onlyShowIn, m_currentDesktops))
            continue;
        if (intersects(listValue(value(QStringLiteral("NotShowIn"))), m_currentDesktops))
            continue;

        StartupItem item;
        item.kind = StartupItem::Kind::loginItem;
        item.identifier = name;
        item.name = value(QStringLiteral("Name"));
        if (item.name.trimmed().isEmpty())
            item.name = name.chopped(qstrlen(entrySuffix));
        item.path = path;
        // The state comes from the top entry alone, not through value(): a user's entry without
        // Hidden is on even when the system's entry below says Hidden=true. A missing GNOME key
        // counts as on.
        item.isEnabled = !top->isTrue(QLatin1String(hiddenKey))
            && top->value(QLatin1String(gnomeEnabledKey)) != QLatin1String("false");
        items.append(item);
    }
    return items;
}

// Throws when the name is not acceptable, when no readable entry has it, or when the folder, trash
// or write fails.
void AutostartItems::setEnabled(const QString& fileName, bool enabled) const
{
    if (!isPlainEntryName(fileName))
        throw StartupError::notAllowed();
    const QString userPath = m_userFolder + u'/' + fileName;
    const QByteArray name = NativeName::encode(fileName);
    std::optional<QByteArray> systemBytes;
    for (const QString& folder : m_systemFolders) {
        if ((systemBytes = readBytes(folder + u'/' + fileName)))
            break;
    }
    // The user's folder is reached from the configuration folder one
    // component at a time: a link or a mount put in its place is refused,
    // never followed, so nothing outside is read, trashed or written.
    UniqueFd folder = openUserFolder(false);
    // A link in the user's folder counts as the user's entry: its bytes are
    // read through it, and the write replaces the link.
    struct stat entry {};
    // Not following links makes a dangling link count as existing, and gives the identity and type
    // of the link itself for the steps below.
    const bool userExists = folder.isOpen() && ::fstatat(folder.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
    const std::optional<QByteArray> userBytes = userExists ? readBytesAt(folder.get(), name) : std::nullopt;
    // An unreadable user's entry falls back to the system's bytes, as list() does.
    const std::optional<QByteArray> base = userBytes ? userBytes : systemBytes;
    if (!base)
        throw ToolError::notFound(userPath);

    const QByteArray updated = withState(*base, enabled);
    // A user's copy that would equal the system's entry is redundant. For example, a copy that
    // differs only by an added "Hidden=true" line matches again once enabled, so it is trashed and
    // the system's entry applies. The device and inode recorded above identify the entry meant.
    if (userExists && systemBytes && updated == *systemBytes) {
        FolderTrash trash(m_trash);
        const FolderTrash::Expected expected{FolderTrash::Identity{entry.st_dev, entry.st_ino}, true};
        if (const std::optional<FolderTrash::Refusal> refusal = trash.trash(m_root, userPath, expected))
            throw StartupError::commandFailed(FolderTrash::reasonText(*refusal));
        return;
    }
    if (userBytes && updated == *userBytes && !S_ISLNK(entry.st_mode))
        return;
    // The system's entry already has the wanted state, so no user's copy is made.
    if (!userExists && systemBytes && updated == *systemBytes)
        return;
    // The folder is created only here, once something must be written.
    if (!folder.isOpen())
        folder = openUserFolder(true);
    AtomicFile::replaceAt(folder.get(), name, updated, entryMode);
}

// A missing folder is a normal case when only looking, and gives a closed descriptor; with
// `create` the same error is thrown on. Links, non-folders and mount points become a StartupError
// with a readable reason, and other errors pass unchanged.
UniqueFd AutostartItems::openUserFolder(bool create) const
{
    try {
        // The root must exist first, as openBeneath() starts its way from it.
        if (create)
            Directories::makePath(m_root, folderMode);
        return SafeMove::openBeneath(m_root, m_userFolder, create, folderMode);
    } catch (const PlatformError& error) {
        if (!error.isPosix())
            throw;
        switch (error.code()) {
        case ENOENT:
            if (!create)
                return UniqueFd();
            break;
        case ELOOP:
        case ENOTDIR:
            throw StartupError::commandFailed(FolderTrash::reasonText(FolderTrash::Refusal::symbolicLink));
        case EXDEV:
            throw StartupError::commandFailed(FolderTrash::reasonText(FolderTrash::Refusal::mountPoint));
        default:
            break;
        }
        throw;
    }
}

QByteArray AutostartItems::withState(const QByteArray& entry, bool enabled)
{
    // Splitting and joining on the same byte restores untouched lines exactly, including a final
    // newline; the byte comparisons in setEnabled() depend on that.
    QList<QByteArray> lines = entry.split('\n');
    QList<QByteArray> kept;
    kept.reserve(lines.size() + 1);
    bool inMain = false;
    // Starting as true when enabling means no line is inserted; when disabling, it limits the
    // insertion to the first main group.
    bool stateWritten = enabled;
    for (const QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            inMain = trimmed == mainGroup;
            kept.append(line);
            if (inMain && !stateWritten) {
                // Placed directly below the header so that it lies in the main group, with the
                // header's own line ending. Disabling "[Desktop Entry]", "Name=A" gives "[Desktop
                // Entry]", "Hidden=true", "Name=A".
                kept.append(QByteArray(hiddenKey) + "=true" + (line.endsWith('\r') ? "\r" : ""));
                stateWritten = true;
            }
            continue;
        }
        // Outside the main group the key stays empty, so a line of the same name in another group
        // is kept.
        const QByteArray key = inMain ? keyOf(line) : QByteArray();
        // Both keys go in either direction: a leftover GNOME "false" would keep an enabled entry
        // off, and an old Hidden line would contradict or repeat the inserted one.
        if (key == hiddenKey || key == gnomeEnabledKey)
            continue;
        kept.append(line);
    }
    return kept.join('\n');
}

} // namespace velmora
