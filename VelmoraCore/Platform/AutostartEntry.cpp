/*
 * Turns "open at login" into the presence and contents of one desktop entry, and reads the setting
 * back from it. Nothing is cached: status() parses the file again at each call, so edits made by
 * other programs count. enable() quotes the executable, escapes the result and replaces the entry
 * through a descriptor of the autostart folder; disable() unlinks through a descriptor opened the
 * same way, so both act on the folder that was opened, even if its path changes meanwhile.
 */
#include "Platform/AutostartEntry.h"

#include "Platform/AtomicFile.h"
#include "Platform/DesktopEntry.h"
#include "Platform/Directories.h"
#include "Platform/PlatformError.h"
#include "Platform/SafeMove.h"
#include "Platform/SmallFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr auto autostartFolder = "autostart";
// The mode of an autostart folder this makes, as the session makes it.
constexpr mode_t folderMode = 0755;
// Characters that make an Exec argument need quotes.
constexpr auto reservedCharacters = " \t\n\"'\\><~|&;$*?#()`";
// Characters escaped by a backslash inside the quotes.
constexpr auto escapedInQuotes = "\"`$\\";

PlatformError fileError(const QString& path, const QString& what)
{
    return PlatformError(QString::fromLatin1(PlatformError::posixErrorDomain), EIO,
                         QStringLiteral("%1: %2").arg(path, what));
}

} // namespace

AutostartEntry::AutostartEntry(QString configHome, QString fileName)
    : m_configHome(std::move(configHome))
    , m_fileName(std::move(fileName))
{
}

QString AutostartEntry::defaultConfigHome()
{
    return Directories::configHome(QDir::homePath());
}

QString AutostartEntry::path() const
{
    return m_configHome + u'/' + QLatin1String(autostartFolder) + u'/' + m_fileName;
}

AutostartEntry::Status AutostartEntry::status() const
{
    const std::optional<QByteArray> text = SmallFile::read(path(), DesktopEntry::maximumBytes);
    if (!text)
        return Status::notRegistered;
    // The keys that switch an entry off, in its main group only.
    bool inMainGroup = false;
    // The first key that switches the entry off decides: "Hidden=true" followed by "Hidden=false"
    // still gives notRegistered. Without such a key the entry counts as enabled, even when the
    // file is empty.
    for (const QByteArray& rawLine : text->split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        // Blank lines have no '=' and are skipped. A comment such as "#Hidden=true" gets the key
        // "#Hidden", which matches nothing below.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if ((key == QLatin1String("Hidden") && value == QLatin1String("true")) ||
            (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false")))
            return Status::notRegistered;
    }
    return Status::enabled;
}

QString AutostartEntry::quoteExecArgument(const QString& argument)
{
    bool needsQuotes = argument.isEmpty();
    for (QChar c : argument) {
        // Without the bound, the cast to char could cut U+0122 down to 0x22, a quote. strchr also
        // finds the terminating zero, so a null character is ruled out separately.
        if (c.unicode() < 0x80 && std::strchr(reservedCharacters, char(c.unicode())) && c.unicode() != 0)
            needsQuotes = true;
    }
    QString quoted;
    for (QChar c : argument) {
        // A single '%' would start a field code in an Exec line. It needs no quotes itself: "100%"
        // becomes 100%% unquoted.
        if (c == u'%') {
            quoted += QStringLiteral("%%");
            continue;
        }
        if (needsQuotes && c.unicode() < 0x80 && c.unicode() != 0 && std::strchr(escapedInQuotes, char(c.unicode())))
            quoted += u'\\';
        quoted += c;
    }
    return needsQuotes ? u'"' + quoted + u'"' : quoted;
}

QString AutostartEntry::escapeValue(const QString& value)
{
    QString escaped;
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    // A leading space would be dropped by readers.
    if (escaped.startsWith(u' '))
        escaped.replace(0, 1, QStringLiteral("\\s"));
    return escaped;
}

UniqueFd AutostartEntry::openFolder(bool create) const
{
    // The configuration folder is taken as given (a link there is the
    // user's own); "autostart" in it is never followed if it is a link, so
    // the entry is never written or removed in another folder.
    if (create)
        Directories::makePath(m_configHome, folderMode);
    return SafeMove::openBeneath(m_configHome, m_configHome + u'/' + QLatin1String(autostartFolder), create, folderMode,
                                 nullptr, true);
}

void AutostartEntry::enable(const QString& executable, const QString& name) const
{

    // Quoting comes before escaping, as a reader undoes them in the opposite order: a$b becomes
    // "a\$b", then "a\\$b" in the file. Both values go into one arg() call, so a "%2" inside the
    // name is not taken for a placeholder.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(escapeValue(name), escapeValue(quoteExecArgument(executable)));
    try {
        const UniqueFd folder = openFolder(true);
        // No mode is passed, so an existing entry keeps its permission bits.
        AtomicFile::replaceAt(folder.get(), QFile::encodeName(m_fileName), text.toUtf8());
    } catch (const PlatformError& error) {
        // Domain and code are kept so that callers can still tell causes apart; only the text
        // gains the path.
        throw PlatformError(error.domain(), error.code(), QStringLiteral("%1: %2").arg(path(), error.description()));
    }
}

void AutostartEntry::disable() const
{
    UniqueFd folder;
    try {
        folder = openFolder(false);
    } catch (const PlatformError& error) {
        // No folder means no entry, which is the state asked for. The domain is checked first
        // because the same number may mean something else in another one.
        if (error.isPosix() && error.code() == ENOENT)
            return;
        throw PlatformError(error.domain(), error.code(), QStringLiteral("%1: %2").arg(path(), error.description()));
    }
    // An entry that is itself a symbolic link is removed without touching its target. One already
    // gone counts as success.
    if (::unlinkat(folder.get(), QFile::encodeName(m_fileName).constData(), 0) != 0 && errno != ENOENT)
        throw fileError(path(), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace velmora
