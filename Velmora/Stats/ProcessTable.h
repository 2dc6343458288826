#pragma once

#include "Stats/ProcessIcon.h"
#include "System/ProcessUsage.h"

#include <QWidget>

class QLabel;

namespace velmora::app {

// The busiest processes, in the order given (the model sorts and cuts them
// to 8): place, application icon, name (plain text, cut with an ellipsis)
// and PID, a bar relative to the busiest listed process, and the value.
// `total` is the byte count a memory share is measured against (the
// installed memory); processor shares are percent of one core.
class ProcessTable : public QWidget {
    Q_OBJECT
public:
    enum class Mode { cpu, memory };

    explicit ProcessTable(Mode mode, QWidget* parent = nullptr);
    void setProcesses(const QList<ProcessUsage>& processes, double total);

    // Each row's bar as a share of the full strip, before the 4-point stub:
    // share / max(0.0001, the largest share).
    static QList<double> barShares(const QList<ProcessUsage>& processes, Mode mode, double total);
    // A row's value text: "12.3%" of one core, or the memory-style size.
    static QString valueText(const ProcessUsage& process, Mode mode);

    // The texts of each row: name and value.
    QList<std::pair<QString, QString>> rows() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Mode m_mode;
    QList<ProcessUsage> m_processes;
    QList<double> m_shares;
    QLabel* m_empty;
    ProcessIcon m_icons;
};

} // namespace velmora::app
