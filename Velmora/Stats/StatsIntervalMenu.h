#pragma once

#include <QColor>
#include <QToolButton>

class QVariantAnimation;

namespace velmora::app {

class StatsModel;

// "Live · updates every N s" with a dot in the page accent that pulses on
// every applied reading; its menu picks the sampling interval.
class StatsIntervalMenu : public QToolButton {
    Q_OBJECT
public:
    static constexpr int pulseMs = 600;

    explicit StatsIntervalMenu(StatsModel& model, QWidget* parent = nullptr);
    void setAccent(const QColor& accent);
    QColor accent() const { return m_accent; }
    // 1 at rest, up to 1.6 at the start of a pulse.
    double pulseScale() const { return m_scale; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the dot is drawn at its largest.
    QRectF dotRect() const;
    void refreshTexts();

    StatsModel& m_model;
    QColor m_accent;
    double m_scale = 1;
    QVariantAnimation* m_pulse;
};

} // namespace velmora::app
