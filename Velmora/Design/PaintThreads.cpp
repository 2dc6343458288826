#include "Design/PaintThreads.h"

#include <QThreadPool>

namespace velmora::app::PaintThreads {

void keepFillsOnOneThread()
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

} // namespace velmora::app::PaintThreads
