/*
 * Keeps a set of names per normalised folder, all under one mutex. Names are entered by add,
 * withdrawn by remove, and handed out once by take when the caller has seen them. Paths are split
 * and normalised before locking, as that touches no shared state.
 */
#include "Organizer/OwnChanges.h"

#include "Store/DirectoryAuthorizer.h"

namespace velmora {

std::pair<QString, QString> OwnChanges::split(const QString& path)
{
    // Before normalisation "/a/b.txt" gives "/a" and "b.txt", and "/b" gives "/" and "b"; without
    // a slash both parts are empty.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return {DirectoryAuthorizer::normalize(slash == 0 ? QStringLiteral("/") : path.left(slash)), path.mid(slash + 1)};
}

void OwnChanges::add(const QString& path)
{
    const auto [folder, name] = split(path);
    if (name.isEmpty())
        return;
    const std::lock_guard guard(m_mutex);
    m_arrivals[folder].insert(name);
}

void OwnChanges::remove(const QString& path)
{
    const auto [folder, name] = split(path);
    const std::lock_guard guard(m_mutex);
    const auto found = m_arrivals.find(folder);
    if (found == m_arrivals.end())
        return;
    found->remove(name);
    // Emptied folders are dropped, so isEmpty() can test the hash alone.
    if (found->isEmpty())
        m_arrivals.erase(found);
}

QSet<QString> OwnChanges::take(const QString& folder, const QSet<QString>& present)
{
    const QString normalized = DirectoryAuthorizer::normalize(folder);
    const std::lock_guard guard(m_mutex);
    const auto found = m_arrivals.find(normalized);
    if (found == m_arrivals.end())
        return {};
    QSet<QString> taken;
    for (auto name = found->begin(); name != found->end();) {
        if (present.contains(*name)) {
            taken.insert(*name);
            // erase returns the next position; advancing the erased iterator would be invalid.
            name = found->erase(name);
        } else {
            ++name;
        }
    }
    if (found->isEmpty())
        m_arrivals.erase(found);
    return taken;
}

bool OwnChanges::isEmpty() const
{
    const std::lock_guard guard(m_mutex);
    return m_arrivals.isEmpty();
}

} // namespace velmora
