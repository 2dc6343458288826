/*
 * Gives a test a directory of its own under /dev/shm and deletes it with all contents on
 * destruction; twelve random hex digits keep simultaneous runs apart.
 */
#include "Support/SharedMemoryFolder.h"

#include <QDir>
#include <QUuid>

namespace velmora::test {

SharedMemoryFolder::SharedMemoryFolder()
    : m_path(QStringLiteral("/dev/shm/quenfold-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12))
{
    QDir().mkpath(m_path);
}

SharedMemoryFolder::~SharedMemoryFolder()
{
    QDir(m_path).removeRecursively();
}

QStringList SharedMemoryFolder::entries() const
{
    return QDir(m_path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace velmora::test
