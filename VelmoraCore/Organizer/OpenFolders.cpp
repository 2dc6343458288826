#include "Organizer/OpenFolders.h"

#include "Platform/SafeMove.h"

namespace velmora {

namespace {

// Folders made for a move get the permissions a file manager gives them.
constexpr mode_t kCreatedFolderMode = 0777;

} // namespace

int OpenFolders::open(const QString& root, const QString& folder, bool create, QStringList* created)
{
    const QString key = root + u'\n' + folder;
    if (const auto found = m_open.constFind(key); found != m_open.cend())
        return found.value()->get();
    auto fd = std::make_shared<UniqueFd>(SafeMove::openBeneath(root, folder, create, kCreatedFolderMode, created));
    if (m_open.size() >= capacity) {
        // The folder handed out last stays open: the caller may still hold it.
        m_open.clear();
        m_open.insert(m_lastKey, m_last);
    }
    m_open.insert(key, fd);
    m_last = fd;
    m_lastKey = key;
    return fd->get();
}

} // namespace velmora
