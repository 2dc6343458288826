#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace velmora::test {

// Points PATH at `folder` for its lifetime: the programs a test installs
// there are the only ones found.
class PathOverride {
public:
    explicit PathOverride(const QString& folder) : m_saved(qgetenv("PATH")) { qputenv("PATH", folder.toLocal8Bit()); }
    ~PathOverride() { qputenv("PATH", m_saved); }
    PathOverride(const PathOverride&) = delete;
    PathOverride& operator=(const PathOverride&) = delete;

private:
    QByteArray m_saved;
};

} // namespace velmora::test
