/*
 * Paints a ranked list of processes straight onto one widget; its one child label is for the time
 * when there is nothing to list. setProcesses stores the list together with the bar shares
 * computed from it, so one row index serves both, then asks for new geometry and a repaint.
 * paintEvent draws from that stored state, and the size hints derive the height from the row
 * count. The mode fixed at construction decides what a bar measures and how a value is written.
 */
#include "Stats/ProcessTable.h"

#include "Design/Typography.h"
#include "Stats/StatsFormat.h"
#include "Stats/StatsModule.h"
#include "Store/Localization.h"
#include "Store/NumberText.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace velmora::app {

namespace {
constexpr double percent = 100;
constexpr double smallestTop = 0.0001;
constexpr int rowHeight = 34;
constexpr int rowSpacing = 8;
constexpr int gap = 12;
constexpr int badge = 22;
constexpr int valueMinWidth = 86;
constexpr int valuePaddingX = 8;
constexpr int valuePaddingY = 3;
constexpr double barHeight = 4;
constexpr double smallestBar = 4;
constexpr double otherPlaceOpacity = 0.08;
constexpr double valueFillOpacity = 0.12;
constexpr double barStartOpacity = 0.5;
} // namespace

ProcessTable::ProcessTable(Mode mode, QWidget* parent) : QWidget(parent), m_mode(mode)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_empty = secondaryText(L("Reading the process list…"), TextStyle::callout, this);
    layout->addWidget(m_empty);
    // The rows get no widgets of their own, so the layout holds the label alone; the stretch keeps
    // it at the top.
    layout->addStretch();
}

QList<double> ProcessTable::barShares(const QList<ProcessUsage>& processes, Mode mode, double total)
{
    QList<double> shares;
    double top = 0;
    for (const ProcessUsage& process : processes) {
        // max(1.0, total) keeps a total of zero from dividing by zero. A processor share may pass
        // 1: 250% across several cores gives 2.5.
        const double share =
            mode == Mode::memory ? double(process.memoryBytes) / std::max(1.0, total) : process.cpu / percent;
        shares.append(share);
        top = std::max(top, share);
    }
    if (processes.isEmpty())
        top = 1;
    // Scales the busiest row to 1: 38.4% and 12.6% are 0.384 and 0.126 here and become 1 and about
    // 0.33. The floor matters when everything idles: a top of 0.002% is 0.00002 and yields 0.2
    // instead of a full bar, and all zeros stay 0.
    for (double& share : shares)
        share /= std::max(smallestTop, top);
    return shares;
}

QString ProcessTable::valueText(const ProcessUsage& process, Mode mode)
{
    if (mode == Mode::cpu)
        return formatDecimal(process.cpu, 1) + u'%';
    return StatsFormat::memory(process.memoryBytes);
}

void ProcessTable::setProcesses(const QList<ProcessUsage>& processes, double total)
{
    m_processes = processes;
    m_shares = barShares(processes, m_mode, total);
    m_empty->setVisible(processes.isEmpty());
    // The hinted height follows the row count, so the surrounding layout has to ask again;
    // update() alone would repaint at the old height.
    updateGeometry();
    update();
}

QList<std::pair<QString, QString>> ProcessTable::rows() const
{
    QList<std::pair<QString, QString>> rows;
    for (const ProcessUsage& process : m_processes)
        rows.append({process.name, valueText(process, m_mode)});
    return rows;
}

QSize ProcessTable::sizeHint() const
{
    if (m_processes.isEmpty())
        return QWidget::sizeHint();
    // Gaps lie only between rows: three rows need 3 * 34 + 2 * 8 = 118.
    return {400, int(m_processes.size()) * rowHeight + int(m_processes.size() - 1) * rowSpacing};
}

QSize ProcessTable::minimumSizeHint() const
{
    // The full height is also the minimum, since rows are painted at fixed offsets and a shorter
    // widget would cut them off.
    return {200, sizeHint().height()};
}

void ProcessTable::paintEvent(QPaintEvent*)
{
    if (m_processes.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = statsAccent(this);
    const QColor text = palette().color(QPalette::WindowText);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const QFont caption = app::font(TextStyle::caption, QFont::Bold);
    const QFont name = app::font(TextStyle::body, QFont::Medium);
    const QFont small = app::font(TextStyle::caption);
    const QFont value = app::font(TextStyle::callout, QFont::DemiBold);
    const QFontMetricsF valueMetrics(value);
    for (qsizetype i = 0; i < m_processes.size(); ++i) {
        const ProcessUsage& process = m_processes[i];
        // Row tops are 42 apart: the second row starts at 42 and has its middle at 59, which
        // centres the badge, icon and capsule.
        const double top = double(i) * (rowHeight + rowSpacing);
        const double middle = top + rowHeight / 2.0;
        double x = 0;

        // Place.
        const QRectF place(x, middle - badge / 2.0, badge, badge);
        QColor placeFill = i == 0 ? accent : text;
        if (i != 0)
            placeFill.setAlphaF(otherPlaceOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(placeFill);
        painter.drawEllipse(place);
        painter.setPen(i == 0 ? QColor(Qt::white) : secondary);
        painter.setFont(caption);
        painter.drawText(place, Qt::AlignCenter, QString::number(i + 1));
        x += badge + gap;

        m_icons.paint(painter, QRectF(x, middle - badge / 2.0, badge, badge), process, secondary);
        x += badge + gap;

        // Value capsule, at the trailing edge.
        const QString valueString = valueText(process, m_mode);
        // Short values share the width of 86, so their capsules line up; a text 80 wide needs 80 +
        // 16 = 96 and widens its own capsule.
        const double capsuleWidth =
            std::max<double>(valueMinWidth, valueMetrics.horizontalAdvance(valueString) + 2 * valuePaddingX);
        const double capsuleHeight = valueMetrics.height() + 2 * valuePaddingY;
        const QRectF capsule(width() - capsuleWidth, middle - capsuleHeight / 2, capsuleWidth, capsuleHeight);
        QColor valueFill = accent;
        valueFill.setAlphaF(valueFillOpacity);
        QPainterPath capsulePath;
        capsulePath.addRoundedRect(capsule, capsuleHeight / 2, capsuleHeight / 2);
        painter.fillPath(capsulePath, valueFill);
        painter.setPen(text);
        painter.setFont(value);
        painter.drawText(capsule.adjusted(valuePaddingX, 0, -valuePaddingX, 0), Qt::AlignRight | Qt::AlignVCenter,
                         valueString);

        // Name, PID and the bar between them.
        const double stripWidth = std::max(0.0, capsule.left() - gap - x);
        const QString pid = QStringLiteral("PID %1").arg(process.pid);
        const QFontMetricsF nameMetrics(name), smallMetrics(small);
        const double pidWidth = smallMetrics.horizontalAdvance(pid);
        const double nameRoom = std::max(0.0, stripWidth - pidWidth - 6);
        const QString shownName = nameMetrics.elidedText(process.name, Qt::ElideRight, nameRoom);
        const double textTop = top + 2;
        painter.setFont(name);
        painter.setPen(text);
        painter.drawText(QPointF(x, textTop + nameMetrics.ascent()), shownName);
        painter.setFont(small);
        painter.setPen(secondary);
        // Placed after the name as shown, not as stored, so the PID follows an elided name
        // closely; the name's ascent gives both texts one baseline.
        painter.drawText(QPointF(x + nameMetrics.horizontalAdvance(shownName) + 6, textTop + nameMetrics.ascent()), pid);
        const double barTop = textTop + nameMetrics.height() + 4;
        // A tiny share still shows a stub of 4, but the strip's width wins when it is smaller, so
        // the bar cannot run into the capsule.
        const double barWidth = std::min(stripWidth, std::max(smallestBar, stripWidth * m_shares.value(i)));
        QLinearGradient gradient(QPointF(x, 0), QPointF(x + barWidth, 0));
        QColor start = accent;
        start.setAlphaF(barStartOpacity);
        gradient.setColorAt(0, start);
        gradient.setColorAt(1, accent);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(x, barTop, barWidth, barHeight), barHeight / 2, barHeight / 2);
        painter.fillPath(bar, gradient);
    }
}

} // namespace velmora::app
