#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QVariantAnimation;

namespace velmora::app {

// Hands a small animation's frames on to `frame` at most once every
// `intervalMs` milliseconds, the first at once and the last always (on the
// next turn of the event loop once the animation stops), for
// animations that run again and again on a busy screen (a pulse on every
// reading, digits rolling to each new value): Qt's animation clock ticks 60
// times a second, and each tick's repaint costs more than such an animation
// shows. Owned by the animation; main thread.
class FramePacer : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultIntervalMs = 33; // about 30 frames a second

    FramePacer(QVariantAnimation* animation, std::function<void()> frame, int intervalMs = defaultIntervalMs);

private:
    std::function<void()> m_frame;
    int m_intervalMs;
    QElapsedTimer m_last;
};

} // namespace velmora::app
