/*
 * Builds two lookup tables from desktop entries, from program path and from program file name to
 * icon, and answers icon queries from them without reading the files again. The constructor does
 * all the reading; executableOf stands apart and turns a process id into a path that iconFor
 * accepts.
 */
#include "Platform/DesktopApplications.h"

#include "Platform/DesktopEntry.h"
#include "Platform/Directories.h"

#include <QDir>
#include <QFileInfo>

namespace velmora {

namespace {

QString fileNameOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

QStringList DesktopApplications::applicationFolders()
{
    QStringList folders{Directories::dataHome() + QStringLiteral("/applications")};
    for (const QString& dir : Directories::systemDataFolders())
        folders.append(dir + QStringLiteral("/applications"));
    return folders;
}

DesktopApplications::DesktopApplications(const QStringList& folders)
{
    for (const QString& folder : folders) {
        // Sorted by name, so that which entry wins within a folder does not depend on directory
        // order.
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QFileInfo& info : files) {
            const std::optional<DesktopEntry> entry = DesktopEntry::read(info.filePath());
            const QString icon = entry ? entry->value(QStringLiteral("Icon")) : QString();
            // Also covers an unreadable entry, whose icon is left empty; the dereferences below
            // depend on it.
            if (icon.isEmpty())
                continue;
            for (const QString& program : {entry->program(), entry->value(QStringLiteral("TryExec"))}) {
                if (program.isEmpty())
                    continue;
                // Only absolute paths go in here, while the file name is indexed for both forms.
                // The contains tests let the first entry win.
                if (program.startsWith(u'/') && !m_byPath.contains(program))
                    m_byPath.insert(program, icon);
                if (!m_byName.contains(fileNameOf(program)))
                    m_byName.insert(fileNameOf(program), icon);
            }
        }
    }
}

std::optional<QString> DesktopApplications::iconFor(const QString& program) const
{
    if (program.isEmpty())
        return std::nullopt;
    if (const auto it = m_byPath.constFind(program); it != m_byPath.cend())
        return it.value();
    // An unknown path still matches by name: /opt/tools/editor finds the icon of an entry that
    // starts plain "editor".
    if (const auto it = m_byName.constFind(fileNameOf(program)); it != m_byName.cend())
        return it.value();
    return std::nullopt;
}

QString DesktopApplications::executableOf(qint32 pid, const QString& root)
{
    if (pid <= 0)
        return {};
    const QString link = QDir(root).filePath(QStringLiteral("proc/%1/exe").arg(pid));
    return QFileInfo(link).symLinkTarget();
}

} // namespace velmora
