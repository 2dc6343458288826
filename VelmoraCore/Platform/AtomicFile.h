#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace velmora::AtomicFile {

// Replaces whatever stands at `path` with a regular file holding `bytes`
// and permission bits `mode`, in one step: the bytes go to a fresh
// temporary file in the same folder, which is then renamed over `path`. A
// symbolic link at `path` is itself replaced, never followed, so the file it
// pointed to is left as it was. The folder must exist. Throws PlatformError
// (POSIX domain); the old file is then left as it was and no temporary file
// remains. Safe from any thread.
void replace(const QString& path, const QByteArray& bytes, mode_t mode);

} // namespace velmora::AtomicFile
