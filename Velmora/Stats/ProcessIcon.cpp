/*
 * Finds an icon through the cache, then the executable, then the process name, and paints it or a
 * fallback symbol. paint goes through iconFor, so both share the cache.
 */
#include "Stats/ProcessIcon.h"

#include "Design/SymbolIcon.h"

#include <QPainter>

namespace velmora::app {

namespace {
constexpr double fallbackInset = 3;
constexpr qsizetype cacheLimit = 512; // far more than the rows a table shows
} // namespace

ProcessIcon::ProcessIcon(QString root) : m_root(std::move(root)) {}

ProcessIcon::~ProcessIcon() = default;

QIcon ProcessIcon::iconFor(const ProcessUsage& process)
{
    // The system reuses pids, so the start time keeps a new process from getting an old one's
    // icon.
    const QPair<qint32, quint64> key(process.pid, process.startTicks);
    if (const auto it = m_cache.constFind(key); it != m_cache.cend())
        return it.value();
    if (!m_applications)
        m_applications = std::make_unique<DesktopApplications>();
    QString program = DesktopApplications::executableOf(process.pid, m_root);
    std::optional<QString> name = m_applications->iconFor(program);
    if (!name)
        name = m_applications->iconFor(process.name);
    QIcon icon;
    // A leading slash means an image file; other names are looked up in the icon theme.
    if (name)
        icon = name->startsWith(u'/') ? QIcon(*name) : QIcon::fromTheme(*name);
    // Entries of ended processes are not removed singly; the whole cache is dropped at 512 and
    // refills on demand.
    if (m_cache.size() >= cacheLimit)
        m_cache.clear();
    // Null icons are stored too, which spares repeated searches for processes without a match.
    m_cache.insert(key, icon);
    return icon;
}

void ProcessIcon::paint(QPainter& painter, const QRectF& rect, const ProcessUsage& process, const QColor& secondary)
{
    const QIcon icon = iconFor(process);
    if (!icon.isNull()) {
        icon.paint(&painter, rect.toAlignedRect());
        return;
    }
    SymbolIcon::paint(painter, rect.adjusted(fallbackInset, fallbackInset, -fallbackInset, -fallbackInset),
                      QString::fromLatin1(fallbackSymbol), secondary);
}

} // namespace velmora::app
