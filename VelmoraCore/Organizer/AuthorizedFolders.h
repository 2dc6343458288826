#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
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
    };

    explicit AuthorizedFolders(const DirectoryAuthorizer& authorizer);

    // The look of `path` (a path the program holds) when its folder is
    // authorised (asked once per operation), the path already is canonical,
    // the entry is no link, lies on its folder's mount and in no excluded
    // area: then `canonical` is exactly what the authorizer answers. Nothing
    // otherwise: the caller asks the authorizer itself, which resolves the
    // path and throws what it throws.
    std::optional<Look> look(const QString& path);

private:
    struct Folder {
        bool usable = false; // authorised, canonical as given, its mount known
        std::uint64_t mount = 0;
    };

    const Folder& folder(const QString& path);

    const DirectoryAuthorizer& m_authorizer;
    QHash<QString, Folder> m_folders;
};

} // namespace velmora
