/*
 * Looks chosen paths up in a shared index and adds or subtracts their entries, so one tick costs
 * one lookup while a recount walks the whole chosen set.
 */
#include "Organizer/SelectionTotals.h"

namespace velmora::app {

void SelectionTotals::reset(std::shared_ptr<const Index> index, const QSet<QString>& chosen)
{
    m_index = std::move(index);
    recount(chosen);
}

void SelectionTotals::recount(const QSet<QString>& chosen)
{
    // Cleared before the index check, so without an index the totals are zero.
    m_count = 0;
    m_space = DiskSpaceTally();
    if (!m_index)
        return;
    for (const QString& path : chosen)
        added(path);
}

void SelectionTotals::added(const QString& path)
{
    if (!m_index)
        return;
    const auto found = m_index->constFind(path);
    if (found == m_index->constEnd())
        return;
    m_count += found->count;
    m_space.add(found->space);
}

void SelectionTotals::removed(const QString& path)
{
    if (!m_index)
        return;
    const auto found = m_index->constFind(path);
    if (found == m_index->constEnd())
        return;
    // Nothing records which paths were added, so removing one twice would subtract it twice.
    m_count -= found->count;
    m_space.remove(found->space);
}

} // namespace velmora::app
