#pragma once

#include "Platform/UniqueFd.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace velmora {

class DirectoryAuthorizer;

// The folders one executor operation has authorised, each looked at once:
// whether it is allowed, whether the path names it in canonical form and the
// mount it lies on. A file in such a folder is then authorised by one look
// at the file itself, without resolving its whole path again, so a sort of
// thousands of files into a few folders costs one system call per path
// instead of one per path component. Like the operation's open folders
// (OpenFolders), a folder stays the one looked at for the rest of the
// operation. One operation, one thread; the authorizer must outlive it.
class AuthorizedFolders {
public:
    struct Look {
        QString canonical; // what DirectoryAuthorizer::authorize answers for the path
        bool exists = false; // something other than a link stands there
        // Set by lookAtFolder() when the entry itself was not looked at: the
        // folder's mount. `canonical` then holds only while the entry, when
        // it is looked at (right before it is acted on), is no link and lies
        // on this mount; `exists` is unknown.
        std::optional<std::uint64_t> uncheckedOn;
    };

    // `protectedPaths` and `openedPaths`: the locations isProtected()
    // answers for, as FileScanner::isProtected reads them.
    explicit AuthorizedFolders(const DirectoryAuthorizer& authorizer, const QStringList& protectedPaths = {},
                               const QStringList& openedPaths = {});

    // The look of `path` (a path the program holds) when its folder is
    // authorised (asked once per operation), the path already is canonical,
    // the entry is no link, lies on its folder's mount and in no excluded
    // area: then `canonical` is exactly what the authorizer answers. Nothing
    // otherwise: the caller asks the authorizer itself, which resolves the
    // path and throws what it throws.
    std::optional<Look> look(const QString& path);

    // The same answer as look() without looking at the entry itself, for a
    // path the caller looks at anyway right before it acts on it: nothing,
    // or `exists` false when the folder is not there, as look() answers;
    // otherwise the path with `uncheckedOn` set.
    std::optional<Look> lookAtFolder(const QString& path);

    // Whether `path` lies in (or is) one of the protected locations and in
    // none of the opened ones, as FileScanner::isProtected answers, each
    // folder's answer worked out once.
    bool isProtected(const QString& path);

private:
    // At most this many folders are held open at once.
    static constexpr qsizetype openLimit = 64;
    // How many of the last folders asked about are answered without a hash:
    // a sort moves from one folder into a few at a time.
    static constexpr int recentCount = 8;

    struct Folder {
        bool usable = false; // authorised, canonical as given, its mount known
        std::uint64_t mount = 0;
        // The folder itself, opened on the first look once it exists: its
        // files are looked at through it, one name each, and a link that
        // takes the folder's path later does not change what is looked at.
        std::shared_ptr<UniqueFd> fd;
    };

    Folder& folder(QStringView path);
    // The usable folder holding `path` (a valid name in it), opened, with
    // the index of the path's last slash in `slash`; null when look() would
    // answer nothing; `missing` set when the folder does not exist.
    Folder* openFolderOf(const QString& path, qsizetype& slash, bool& missing);
    // Opens `holder`'s folder at `path`: true when it is open (and is the
    // folder at exactly that path), false when it does not exist; throws
    // nothing and marks the folder unusable when it cannot be trusted.
    bool open(const QString& path, Folder& holder);

    const DirectoryAuthorizer& m_authorizer;
    // Which of a list of areas hold a path: a path in a folder lies in an
    // area when its folder does or when it is the area itself.
    class Areas {
    public:
        explicit Areas(const QStringList& areas);
        bool hold(const QString& path);

    private:
        QStringList m_areas;
        QSet<QString> m_exact; // the areas by their segments, joined with single slashes
        QSet<qsizetype> m_exactSizes; // the lengths of m_exact's texts
        QHash<QString, bool> m_folders;
        // The answers for the last folders asked about.
        struct Recent {
            QString folder;
            bool held = false;
            bool known = false;
        };
        Recent m_recent[recentCount];
        int m_nextRecent = 0;
    };

    QHash<QString, Folder> m_folders;
    // The last folders folder() answered, until a folder is added (which
    // moves the others).
    struct Recent {
        QString path;
        Folder* folder = nullptr;
    };
    Recent m_recent[recentCount];
    int m_nextRecent = 0;
    Areas m_excluded;
    Areas m_protected;
    Areas m_opened;
    QStringList m_protectedPaths;
    QStringList m_openedPaths;
    qsizetype m_openCount = 0;
};

} // namespace velmora
