#pragma once

#include <QToolButton>

class QLabel;
class QMenu;
class QVariantAnimation;

namespace velmora::app {

class HealthMonitor;

// Says that the values beside it are live readings and how often they are
// read again: a green dot that pulses at each new reading and the interval
// ("Live · updates every 2 s", compact "2 sec"). Clicking it opens the menu
// of intervals. It neither starts nor stops the readings.
class LiveBadge : public QToolButton {
    Q_OBJECT
public:
    static constexpr int pulseMs = 600;
    static constexpr double pulseScale = 1.6;

    LiveBadge(HealthMonitor& monitor, bool compact, QWidget* parent = nullptr);

    QString labelText() const;
    // The interval menu: one checkable action per choice, data = seconds.
    QMenu* intervalMenu() const { return m_menu; }
    // 1 right after a reading, easing back to 0.
    double pulse() const { return m_pulse; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showInterval();
    void startPulse();

    HealthMonitor& m_monitor;
    const bool m_compact;
    QMenu* m_menu;
    QLabel* m_label;
    QVariantAnimation* m_animation;
    double m_pulse = 0;
};

} // namespace velmora::app
