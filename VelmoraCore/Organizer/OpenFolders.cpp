#include "Organizer/OpenFolders.h"

#include "Platform/SafeMove.h"

namespace velmora {

namespace {

// Folders made for a move get the permissions a file manager gives them.
constexpr mode_t kCreatedFolderMode = 0777;

} // namespace

int OpenFolders::open(const QString& root, QStringView folder, bool create, QStringList* created)
{
    for (const Recent& recent : m_recent) {
        if (recent.fd && recent.folder.size() == folder.size() && recent.folder == folder && recent.root == root)
            return recent.fd->get();
    }
    QString key = root;
    key.append(u'\n').append(folder);
    if (const auto found = m_open.constFind(key); found != m_open.cend()) {
        m_recent[m_nextRecent] = Recent{root, folder.toString(), found.value()};
        m_nextRecent = (m_nextRecent + 1) % recentCount;
        return found.value()->get();
    }
    auto fd = std::make_shared<UniqueFd>(
        SafeMove::openBeneath(root, folder.toString(), create, kCreatedFolderMode, created));
    if (m_open.size() >= capacity) {
        // The folder handed out last stays open: the caller may still hold it.
        m_open.clear();
        m_open.insert(m_lastKey, m_last);
    }
    m_open.insert(key, fd);
    m_recent[m_nextRecent] = Recent{root, folder.toString(), fd};
    m_nextRecent = (m_nextRecent + 1) % recentCount;
    m_last = fd;
    m_lastKey = key;
    return fd->get();
}

} // namespace velmora
