#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QVariant;
class QVariantAnimation;

namespace velmora::app {

// Runs a small animation on a slower clock than Qt's and hands its frames on
// to `frame` at most once every `intervalMs` milliseconds, the first at once
// and the last always (on the next turn of the event loop once the animation
// stops), for animations that run again and again on a busy screen (a pulse
// on every reading, digits rolling to each new value). Qt's animation clock
// wakes the program 60 times a second while any animation runs, and each
// wake-up and repaint costs more than such an animation shows. So a started
// animation is held (paused) at once and moved on by a clock that every
// pacer of the same interval shares, so that the frames of animations
// running together are drawn in one repaint; it stops by itself at its end
// as before. With `look`, a frame is handed on only when what it returns for
// the animation's value (what the frame would show, in the steps it is
// drawn in) has changed: the slow tail of an easing moves nothing on screen.
// A run that shows its end's look is then finished at once, so `look` is
// for animations that move one way to their end. Where the value at a later
// time can be told (a number eased once from its start to its end value),
// the clock does not even wake for a run until its look will have changed:
// each wake-up costs more than most frames draw. Owned by the animation;
// main thread.
class FramePacer : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultIntervalMs = 40; // 25 frames a second

    FramePacer(QVariantAnimation* animation, std::function<void()> frame, int intervalMs = defaultIntervalMs,
               std::function<int(const QVariant&)> look = {});
    ~FramePacer() override;

private:
    class Clock;
    friend class Clock;

    void step();
    // When the next step is due: where the look changes, else a step a tick.
    void plan();
    bool showsItsEnd() const;
    void leaveClock();

    QVariantAnimation* m_animation;
    std::function<void()> m_frame;
    int m_intervalMs;
    QPointer<Clock> m_clock; // while a run is on it
    std::function<int(const QVariant&)> m_look;
    std::optional<int> m_shown; // the look of the frame last handed on
    QElapsedTimer m_last;
    QElapsedTimer m_since; // since the run started
    int m_startTime = 0;   // the animation's time when it started
    qint64 m_due = 0;      // when the clock is to step it next (steady clock, ms)
    bool m_holding = false;
};

} // namespace velmora::app
