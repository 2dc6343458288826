#include "Platform/UserFolders.h"

#include "Platform/Directories.h"
#include "Platform/SmallFile.h"

#include <QDir>
#include <QList>

#include <optional>

namespace velmora {

namespace {

constexpr QByteArrayView homeVariable("$HOME");

// The folder a value of user-dirs.dirs names, read as xdg-user-dirs' own
// lookup reads it: a double-quoted text, "$HOME" or "$HOME/…" or an absolute
// path, a backslash taking the next character literally. Anything else names
// nothing.
std::optional<QString> folderOf(QByteArrayView value, const QString& home)
{
    value = value.trimmed();
    if (value.size() < 2 || !value.startsWith('"'))
        return std::nullopt;
    QByteArray raw;
    bool closed = false;
    for (qsizetype i = 1; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"') {
            closed = true;
            break;
        }
        if (c == '\\' && i + 1 < value.size())
            raw.append(value[++i]);
        else
            raw.append(c);
    }
    if (!closed)
        return std::nullopt;
    QString path;
    const qsizetype afterHome = homeVariable.size();
    if (raw.startsWith(homeVariable) && (raw.size() == afterHome || raw[afterHome] == '/'))
        path = home + QString::fromUtf8(raw.mid(afterHome));
    else if (raw.startsWith('/'))
        path = QString::fromUtf8(raw);
    else
        return std::nullopt;
    path = QDir::cleanPath(path);
    // xdg-user-dirs points a folder the user switched off at the home folder.
    if (path == QDir::cleanPath(home))
        return std::nullopt;
    return path;
}

} // namespace

UserFolders UserFolders::parse(const QByteArray& text, const QString& home)
{
    struct Key {
        QByteArrayView name;
        QString UserFolders::*folder;
        const char* english;
    };
    const Key keys[] = {
        {"XDG_DESKTOP_DIR", &UserFolders::desktop, "Desktop"},
        {"XDG_DOWNLOAD_DIR", &UserFolders::downloads, "Downloads"},
        {"XDG_DOCUMENTS_DIR", &UserFolders::documents, "Documents"},
    };
    UserFolders folders;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArrayView trimmed = QByteArrayView(line).trimmed();
        if (trimmed.startsWith('#'))
            continue;
        const qsizetype equals = trimmed.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArrayView name = trimmed.first(equals).trimmed();
        for (const Key& key : keys) {
            if (name != key.name)
                continue;
            // The last line that names a folder wins; one that names none
            // leaves an earlier one standing.
            if (const std::optional<QString> folder = folderOf(trimmed.sliced(equals + 1), home))
                folders.*key.folder = *folder;
        }
    }
    const QString base = QDir::cleanPath(home);
    for (const Key& key : keys) {
        if ((folders.*key.folder).isEmpty())
            folders.*key.folder = base + u'/' + QLatin1String(key.english);
    }
    return folders;
}

UserFolders UserFolders::read(const QString& home, const QString& configHome)
{
    // A missing or unreadable file names nothing: the English folders.
    return parse(SmallFile::read(configHome + u'/' + QLatin1String(fileName)).value_or(QByteArray()), home);
}

UserFolders UserFolders::of(const QString& home)
{
    return read(home, Directories::configHome(home));
}

} // namespace velmora
