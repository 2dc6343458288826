#include "Support/TestEnv.h"

#include <QFile>

namespace velmora::test {

// In a file of its own, apart from TestFolder, so that it is linked only into
// the test executables that do not define it themselves.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace velmora::test
