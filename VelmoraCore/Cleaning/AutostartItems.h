#pragma once

#include "Cleaning/StartupItem.h"
#include "Platform/UniqueFd.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora {

class FileTrashing;

// The XDG autostart entries of one session as login items: the
// "*.desktop" files of the user's autostart folder and of the system's, a
// user file hiding a same-named system one. The entries themselves keep
// the state: an entry is off when it says Hidden=true or
// X-GNOME-Autostart-enabled=false. Entries a session would not start anyway
// (NoDisplay=true, no Application, kept from this desktop by OnlyShowIn or
// NotShowIn) are left out.
//
// A value; every call reads the folders afresh. Safe from any thread.
class AutostartItems {
public:
    // `userFolder` is $XDG_CONFIG_HOME/autostart, `systemFolders` those of
    // $XDG_CONFIG_DIRS in order, `currentDesktops` $XDG_CURRENT_DESKTOP split
    // at ':'. `trash` takes a user copy that no longer differs from its
    // system entry. The folder holding `userFolder` ($XDG_CONFIG_HOME) is
    // the root every change starts from (see setEnabled).
    AutostartItems(QString userFolder, QStringList systemFolders, QStringList currentDesktops,
                   std::shared_ptr<const FileTrashing> trash);

    // The session's own folders, from the environment.
    static QString defaultUserFolder();
    static QStringList defaultSystemFolders();
    static QStringList defaultCurrentDesktops();

    // Every listed entry, by file name; never throws. Kind loginItem,
    // identifier the file name, name its Name, path the file that counts.
    QList<StartupItem> list() const;

    // Off: the user's entry (or a user copy of the system entry) gets
    // Hidden=true. On: the state keys go from the user's entry; a copy then
    // equal to its system entry goes to the Trash. Only the state keys are
    // touched; the file is replaced atomically (a link at its place is
    // replaced, never followed). The user's folder is opened below its root
    // without following a link or leaving the root's mount, and the entry is
    // read, moved to the Trash (FolderTrash) and written through that open
    // folder, so a folder swapped for a link or covered by a mount is refused
    // and nothing outside is touched. Throws StartupError::notAllowed for a
    // name that is no plain "*.desktop" name, StartupError::commandFailed
    // with the reason for such a refusal, ToolError::notFound when no entry
    // of that name is left, PlatformError when writing fails.
    void setEnabled(const QString& fileName, bool enabled) const;

    // The entry's bytes with Hidden and X-GNOME-Autostart-enabled taken out
    // of its [Desktop Entry] group and, when off, "Hidden=true" put right
    // after the group's header. Every other line is kept as it was.
    static QByteArray withState(const QByteArray& entry, bool enabled);

private:
    // The user's folder opened below the root; not open when it is missing
    // and `create` is false. With `create` the root and the folder are made.
    // Throws StartupError::commandFailed for a link or mount on the way,
    // PlatformError otherwise.
    UniqueFd openUserFolder(bool create) const;

    QString m_userFolder;
    QString m_root;
    QStringList m_systemFolders;
    QStringList m_currentDesktops;
    std::shared_ptr<const FileTrashing> m_trash;
};

} // namespace velmora
