/*
 * Paints a rounded square and a centred symbol afresh from the stored module and the fixed size,
 * so a new module needs only a repaint and no new layout.
 */
#include "Stats/ModuleBadge.h"

#include "Design/SymbolIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velmora::app {

namespace {
constexpr double cornerShare = 0.3;
constexpr double symbolShare = 0.48;
constexpr double topOpacity = 0.85;
} // namespace

ModuleBadge::ModuleBadge(StatsModule module, int size, QWidget* parent) : QWidget(parent), m_module(module), m_size(size)
{
    setFixedSize(size, size);
}

void ModuleBadge::setModule(StatsModule module)
{
    m_module = module;
    update();
}

void ModuleBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, m_size, m_size);
    QColor top = accent(m_module);
    // Only the top left corner is translucent; the gradient ends in the unchanged accent at the
    // bottom right.
    top.setAlphaF(topOpacity);
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, accent(m_module));
    QPainterPath path;
    path.addRoundedRect(box, m_size * cornerShare, m_size * cornerShare);
    painter.fillPath(path, gradient);
    // A badge of 50 gets a symbol of 24, with 13 free on each side.
    const double symbol = m_size * symbolShare;
    SymbolIcon::paint(painter, QRectF((m_size - symbol) / 2, (m_size - symbol) / 2, symbol, symbol), symbolName(m_module),
                      Qt::white);
}

} // namespace velmora::app
