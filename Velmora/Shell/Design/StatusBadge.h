#pragma once

#include "Store/ToolInvocationRecord.h"

#include <QColor>
#include <QWidget>

namespace velmora::app {

// The coloured label of an activity record's status, on a capsule of its colour.
class StatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit StatusBadge(ToolInvocationStatus status, QWidget* parent = nullptr);

    static QColor color(ToolInvocationStatus status);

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
