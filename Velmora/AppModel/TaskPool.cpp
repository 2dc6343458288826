/*
 * Destroying the pool blocks until its tasks have returned.
 */
#include "AppModel/TaskPool.h"

namespace velmora::app {

TaskPool::~TaskPool()
{
    waitForDone();
}

} // namespace velmora::app
