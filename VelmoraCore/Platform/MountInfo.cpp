/*
 * Turns the kernel's mount table into MountEntry values and answers which mount holds a path or
 * descriptor. Text passes from readSelf through parse to parseLine, which splits a line before
 * decodeField undoes the escapes in its fields. addUserOptions then enriches such a list in place
 * from fstab and utab text. mountPointOf works only on the list it is given, while both mountIdOf
 * overloads ask the kernel directly and need no list.
 */
#include "Platform/MountInfo.h"

#include "Platform/CanonicalPath.h"
#include "Platform/NativeName.h"
#include "Platform/SmallFile.h"

#include <QFile>
#include <QHash>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace velmora {

namespace {

// fstab and utab: a line per mount, a few thousand mounts at most.
constexpr qint64 kMountTableLimit = 1 << 20;

// File systems that hold no user data of their own.
constexpr std::array<const char*, 26> kPseudoFileSystems{
    "autofs",   "binfmt_misc", "bpf",       "cgroup",     "cgroup2",  "configfs", "debugfs",
    "devpts",   "devtmpfs",    "efivarfs",  "fusectl",    "hugetlbfs", "mqueue",  "nsfs",
    "proc",     "pstore",      "ramfs",     "rpc_pipefs", "securityfs", "selinuxfs", "sysfs",
    "tmpfs",    "tracefs",     "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs",
};

// Octal escapes of the kernel's mountinfo writer: "\040" is a blank.
QString decodeField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // Three characters must follow the backslash: "\040" alone has size 4, so 0 + 3 < 4 holds.
        // A shorter tail or a non-octal digit leaves the backslash in the output as it stands.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = true;
            for (char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                // "040" in octal is 32, the blank.
                out.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    // Names are decoded only once all bytes are back in place, since a multi-byte character may
    // have been escaped byte by byte.
    return QFile::decodeName(out);
}

std::optional<MountEntry> parseLine(const QByteArray& line)
{
    // Blanks inside a field are still escaped here, so splitting must come before decoding.
    const QList<QByteArray> fields = line.split(' ');
    // id parent major:minor root mount-point options [optional...] - type source super-options
    const qsizetype separator = fields.indexOf(QByteArray("-"), 6);
    // The search for "-" starts at index 6, past the six fixed fields, so a root or mount point
    // named "-" is not taken for the separator. In "36 35 8:1 / /mnt rw - ext4 /dev/sda1 rw" it is
    // found at 6, with type, source and super options at 7, 8 and 9. Type and source must be
    // there; super options may be missing.
    if (fields.size() < 7 || separator < 0 || separator + 3 > fields.size())
        return std::nullopt;
    bool idOk = false;
    bool parentOk = false;
    MountEntry entry;
    entry.mountId = fields.at(0).toInt(&idOk);
    entry.parentId = fields.at(1).toInt(&parentOk);
    if (!idOk || !parentOk)
        return std::nullopt;
    entry.root = decodeField(fields.at(3));
    entry.mountPoint = decodeField(fields.at(4));
    entry.mountOptions = QString::fromLatin1(fields.at(5)).split(u',', Qt::SkipEmptyParts);
    entry.fsType = decodeField(fields.at(separator + 1));
    entry.source = decodeField(fields.at(separator + 2));
    if (separator + 3 < fields.size())
        entry.superOptions = decodeField(fields.at(separator + 3)).split(u',', Qt::SkipEmptyParts);
    return entry;
}

} // namespace

bool MountEntry::isWritable() const
{
    // Whole options are compared, so "errors=remount-ro" does not count as read-only. Either list
    // can hold "ro" without the other.
    const QString readOnly = QStringLiteral("ro");
    return !mountOptions.contains(readOnly) && !superOptions.contains(readOnly);
}

bool MountEntry::isPseudo() const
{
    for (const char* name : kPseudoFileSystems) {
        // The full type must match: a FUSE type outside the table, such as "fuse.sshfs", is not
        // pseudo.
        if (fsType == QLatin1String(name))
            return true;
    }
    return false;
}

namespace MountInfo {

QList<MountEntry> parse(const QByteArray& text)
{
    QList<MountEntry> out;
    for (const QByteArray& line : text.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        // Entries keep the order of the text, which mountPointOf relies on to choose among stacked
        // mounts.
        if (auto entry = parseLine(line))
            out.append(std::move(*entry));
    }
    return out;
}

QList<MountEntry> readSelf()
{
    QFile file(QString::fromLatin1(selfPath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A /proc file reports no size; read it to its end.
    return parse(file.readAll());
}

void addUserOptions(QList<MountEntry>& mounts, const QByteArray& fstab, const QByteArray& utab)
{
    QHash<QString, QStringList> byMountPoint;
    // Collects options from both tables under the decoded mount point, the same form as
    // MountEntry::mountPoint, so that the lookup below matches. Options without the "x-" prefix
    // are dropped.
    const auto keep = [&](const QString& mountPoint, const QByteArray& options) {
        for (const QString& option : decodeField(options).split(u',', Qt::SkipEmptyParts)) {
            if (option.startsWith(QLatin1String("x-")))
                byMountPoint[mountPoint].append(option);
        }
    };
    for (const QByteArray& line : fstab.split('\n')) {
        // fstab columns may be parted by tabs or runs of blanks; simplified() makes each gap one
        // blank, so the indexes below hold.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // spec file vfstype options [freq passno]; comments and short lines carry nothing.
        if (fields.size() < 4 || fields.at(0).startsWith('#'))
            continue;
        keep(decodeField(fields.at(1)), fields.at(3));
    }
    for (const QByteArray& line : utab.split('\n')) {
        // Both start empty on each line, so a line without TARGET= cannot add its options to the
        // previous mount.
        QString target;
        QByteArray options;
        for (const QByteArray& field : line.split(' ')) {
            if (field.startsWith("TARGET="))
                target = decodeField(field.mid(7));
            else if (field.startsWith("OPTS="))
                options = field.mid(5);
        }
        if (!target.isEmpty())
            keep(target, options);
    }
    for (MountEntry& entry : mounts) {
        // Entries stacked on one mount point all get its options. The check for presence keeps an
        // option given by both tables, or added by an earlier call, from appearing twice.
        for (const QString& option : byMountPoint.value(entry.mountPoint)) {
            if (!entry.mountOptions.contains(option))
                entry.mountOptions.append(option);
        }
    }
}

QList<MountEntry> readSelfWithUserOptions()
{
    QList<MountEntry> mounts = readSelf();
    // Either file may be missing (no fstab in a container, no utab before
    // the first such mount): that adds nothing.
    const QByteArray fstabText = SmallFile::read(QString::fromLatin1(fstabPath), kMountTableLimit).value_or(QByteArray());
    const QByteArray utabText = SmallFile::read(QString::fromLatin1(utabPath), kMountTableLimit).value_or(QByteArray());
    addUserOptions(mounts, fstabText, utabText);
    return mounts;
}

std::optional<QString> mountPointOf(const QList<MountEntry>& mounts, const QString& path)
{
    std::optional<QString> best;
    // Starts below the depth of "/", which is 0, so that the root mount can be chosen.
    qsizetype bestDepth = -1;
    for (const MountEntry& entry : mounts) {
        if (!CanonicalPath::isDescendant(path, entry.mountPoint))
            continue;
        const qsizetype depth = entry.mountPoint.split(u'/', Qt::SkipEmptyParts).size();
        // With "/" and "/home" both containing the path, depths 0 and 1 make "/home" win. Equality
        // lets the later entry replace the earlier one, as the mount on top is listed last.
        if (depth >= bestDepth) {
            best = entry.mountPoint;
            bestDepth = depth;
        }
    }
    return best;
}

std::optional<std::uint64_t> mountIdOf(const QString& path)
{
    QString existing = path;
    for (;;) {
        struct statx info {};
        // A successful call may still lack the mount id on a kernel that does not supply it;
        // stx_mask tells whether stx_mnt_id was filled in.
        if (::statx(AT_FDCWD, NativeName::encode(existing).constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                    STATX_MNT_ID, &info) == 0)
            return (info.stx_mask & STATX_MNT_ID) ? std::optional<std::uint64_t>(info.stx_mnt_id) : std::nullopt;
        // Only a missing entry leads on to the parent. After another error, such as denied access,
        // the parent's mount could be the wrong answer.
        if (errno != ENOENT && errno != ENOTDIR)
            return std::nullopt;
        const qsizetype slash = existing.lastIndexOf(u'/');
        // Ends the climb at "/", and for a relative name with no slash left, which gives no answer
        // rather than that of the working directory.
        if (existing == QStringLiteral("/") || slash < 0)
            return std::nullopt;
        // "/mnt/a" becomes "/mnt", and "/mnt" becomes "/" instead of an empty path.
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
}

std::optional<std::uint64_t> mountIdOf(int fd)
{
    struct statx info {};
    // The empty path together with AT_EMPTY_PATH makes statx describe fd itself.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &info) != 0 || !(info.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    return info.stx_mnt_id;
}

} // namespace MountInfo

} // namespace velmora
