#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

// The user's own Desktop, Downloads and Documents folders, as xdg-user-dirs
// names them in user-dirs.dirs (XDG_DESKTOP_DIR, XDG_DOWNLOAD_DIR,
// XDG_DOCUMENTS_DIR), so that a session whose folders are localised
// (~/Изтегляния, ~/Работен плот, ~/Документи) is met where its files are.
// A folder the file does not name, or names only relative to nothing,
// is the English one in the home folder. The one place every part of the
// program takes these folders from. A plain value.
struct UserFolders {
    QString desktop;
    QString downloads;
    QString documents;

    static constexpr auto fileName = "user-dirs.dirs";

    // The folders that the text of a user-dirs.dirs file names for `home`:
    // "$HOME/…" and absolute values (shell quoting undone, the last line of a
    // key wins, as QStandardPaths reads it); the English ones for the rest.
    // A value naming the home folder itself (how xdg-user-dirs switches a
    // folder off) counts as not named.
    static UserFolders parse(const QByteArray& text, const QString& home);
    // The folders of `home` from `configHome`/user-dirs.dirs; the English ones
    // when the file is missing, unreadable, no regular file or too large
    // (SmallFile).
    static UserFolders read(const QString& home, const QString& configHome);
    // The folders of `home` from the user's configuration folder
    // ($XDG_CONFIG_HOME, else `home`/.config).
    static UserFolders of(const QString& home);

    bool operator==(const UserFolders&) const = default;
};

} // namespace velmora
