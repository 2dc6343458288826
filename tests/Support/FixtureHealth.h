#pragma once

#include "AppModel/HealthServices.h"

namespace velmora::test {

// Health services that read nothing of this machine: every snapshot is
// `fixtureSnapshot` dated at the given time, no alert holds, there are no
// disks, the home volume has 100 GB free and the clock is the real one.
app::HealthServices fixtureHealth();

// The reading the fixture gives: free space and auto-start items only.
SystemSnapshot fixtureSnapshot(const QDateTime& now);

} // namespace velmora::test
