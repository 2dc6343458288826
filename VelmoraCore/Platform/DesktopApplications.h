#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// The installed applications' desktop entries (the freedesktop.org Desktop
// Entry files under each data folder's "applications"), reduced to what
// finds a running program's icon: the program an entry starts, by its file
// name and by its full path, to the entry's Icon= value. Read once when
// made; a plain value, safe to read from any thread.
class DesktopApplications {
public:
    // The folders searched, most important first: $XDG_DATA_HOME/applications
    // (~/.local/share when unset), then each of $XDG_DATA_DIRS
    // (/usr/local/share:/usr/share when unset).
    static QStringList applicationFolders();

    // Reads every "*.desktop" file of `folders` (through DesktopEntry); an
    // earlier folder's entry wins over a later one's for the same program.
    // Unreadable files and entries without Icon= or a program are skipped.
    explicit DesktopApplications(const QStringList& folders = applicationFolders());

    // The Icon= of the entry that starts `program` (a full path or a file
    // name): a theme icon name or an absolute file path.
    std::optional<QString> iconFor(const QString& program) const;

    // The executable a process runs (its /proc/PID/exe link under `root`);
    // empty when it cannot be read (another user's process, a kernel thread).
    static QString executableOf(qint32 pid, const QString& root = QStringLiteral("/"));

private:
    QHash<QString, QString> m_byPath;
    QHash<QString, QString> m_byName;
};

} // namespace velmora
