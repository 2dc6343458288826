#pragma once

#include "Platform/UniqueFd.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>

namespace velmora {

// The folders one executor operation acts in, opened once each below their
// authorised folder (SafeMove::openBeneath) and kept open for the rest of
// the operation: a sort of thousands of files into a few folders opens each
// folder once, and a folder keeps being the one that was checked even if a
// link takes its path's place meanwhile. At most `capacity` stay open.
// One operation, one thread.
class OpenFolders {
public:
    static constexpr qsizetype capacity = 64;

    // The descriptor of `folder` (canonical) below `root`; with `create`,
    // missing folders are made (mode 0777 less the umask) and appended to
    // `created`, outermost first. The descriptor stays valid through the
    // next call. Throws PlatformError.
    int open(const QString& root, QStringView folder, bool create = false, QStringList* created = nullptr);

private:
    // The folders handed out last, found without building their key: a sort
    // moves from one folder into a few at a time.
    static constexpr int recentCount = 8;
    struct Recent {
        QString root;
        QString folder;
        std::shared_ptr<UniqueFd> fd;
    };
    Recent m_recent[recentCount];
    int m_nextRecent = 0;

    QHash<QString, std::shared_ptr<UniqueFd>> m_open;
    std::shared_ptr<UniqueFd> m_last; // kept when the cache is cleared
    QString m_lastKey;
};

} // namespace velmora
