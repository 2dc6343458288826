#pragma once

#include "Store/ToolInvocationRecord.h"

#include <QColor>
#include <QWidget>

class QPainter;

namespace velmora::app {

// The coloured label of an activity record's status, on a capsule of its colour.
class StatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit StatusBadge(ToolInvocationStatus status, QWidget* parent = nullptr);

    static QColor color(ToolInvocationStatus status);
    // The capsule that holds `text` in the badge's font.
    static QSize capsuleSize(const QString& text);
    // Draws the badge of `status` as a capsule filling `rect`; the activity
    // table draws its status column with it too.
    static void paint(QPainter& painter, const QRect& rect, ToolInvocationStatus status);

    ToolInvocationStatus status() const { return m_status; }
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ToolInvocationStatus m_status;
};

} // namespace velmora::app
