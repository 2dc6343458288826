/*
 * One function-local pool, built on the first call and shared afterwards.
 */
#include "AppModel/BackgroundPool.h"

#include <QThreadPool>

namespace velmora::app {

QThreadPool& backgroundPool()
{
    static QThreadPool pool;
    return pool;
}

} // namespace velmora::app
