#pragma once

#include "Platform/DesktopApplications.h"
#include "System/ProcessUsage.h"

#include <QHash>
#include <QIcon>
#include <QPair>

#include <memory>

class QPainter;
class QRectF;

namespace velmora::app {

// The icon of a process's application: its executable (or, when that
// cannot be read, its name) matched to an installed desktop entry's Icon=,
// drawn from the icon theme; the gear symbol in the secondary colour
// otherwise. Lookups are cached by (pid, start time), since the table asks
// on every redraw. Main thread.
class ProcessIcon {
public:
    static constexpr int size = 22;
    static constexpr auto fallbackSymbol = "gearshape.2.fill";

    explicit ProcessIcon(QString root = QStringLiteral("/"));
    ~ProcessIcon();

    // The application's icon; a null icon when the process has none.
    QIcon iconFor(const ProcessUsage& process);
    void paint(QPainter& painter, const QRectF& rect, const ProcessUsage& process, const QColor& secondary);

private:
    QString m_root;
    std::unique_ptr<DesktopApplications> m_applications; // read on first use
    QHash<QPair<qint32, quint64>, QIcon> m_cache;
};

} // namespace velmora::app
