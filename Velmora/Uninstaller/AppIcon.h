#pragma once

#include <QIcon>
#include <QString>

namespace velmora::app {

// The icon of an application file: its desktop entry's Icon (an absolute
// image path, else a name in the icon theme), else the file type's icon from
// the platform; cached per path for the run. Main thread only.
namespace AppIcon {

QIcon icon(const QString& path, const QString& iconName = {});

} // namespace AppIcon

} // namespace velmora::app
