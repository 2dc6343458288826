#include "Design/FramePacer.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <chrono>
#include <limits>

namespace velmora::app {

namespace {

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The clock of every running pacer with one interval: it wakes only when a
// pacer is due, on a grid of its interval (so that pacers due together step
// in one wake-up and one repaint), and not at all while none runs. Owned by
// the application object, so that it goes before the event loop does.
class FramePacer::Clock : public QObject {
public:
    static Clock& forInterval(int intervalMs)
    {
        static QHash<int, QPointer<Clock>> clocks;
        QPointer<Clock>& clock = clocks[intervalMs];
        if (!clock)
            clock = new Clock(intervalMs);
        return *clock;
    }

    void join(FramePacer* pacer)
    {
        if (m_pacers.isEmpty())
            m_grid = nowMs();
        if (!m_pacers.contains(pacer))
            m_pacers.append(pacer);
        schedule();
    }

    void leave(FramePacer* pacer)
    {
        m_pacers.removeOne(pacer);
        schedule();
    }

    // The timer set for the first tick of the grid at which a pacer is due.
    void schedule()
    {
        if (m_pacers.isEmpty()) {
            m_timer.stop();
            return;
        }
        qint64 due = m_pacers.constFirst()->m_due;
        for (const FramePacer* pacer : std::as_const(m_pacers))
            due = std::min(due, pacer->m_due);
        const qint64 now = nowMs();
        const qint64 early = due - m_intervalMs / 4 - m_grid;
        const qint64 tick = m_grid + std::max<qint64>(1, (early + m_intervalMs - 1) / m_intervalMs) * m_intervalMs;
        m_timer.start(int(std::clamp<qint64>(tick - now, 0, std::numeric_limits<int>::max())));
    }

private:
    explicit Clock(int intervalMs) : QObject(QCoreApplication::instance()), m_intervalMs(intervalMs)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // A little early still counts: a timer may fire a few ms ahead.
            const qint64 now = nowMs() + m_intervalMs / 4;
            // A step may end a run (and so leave) or start another.
            const QList<FramePacer*> running = m_pacers;
            for (FramePacer* pacer : running) {
                if (m_pacers.contains(pacer) && pacer->m_due <= now)
                    pacer->step();
            }
            schedule();
        });
    }

    int m_intervalMs;
    qint64 m_grid = 0; // a tick of the grid
    QTimer m_timer;
    QList<FramePacer*> m_pacers;
};

FramePacer::FramePacer(QVariantAnimation* animation, std::function<void()> frame, int intervalMs,
                       std::function<int(const QVariant&)> look)
    : QObject(animation), m_animation(animation), m_frame(std::move(frame)), m_intervalMs(intervalMs),
      m_look(std::move(look))
{
    connect(animation, &QAbstractAnimation::stateChanged, this, [this](QAbstractAnimation::State state) {
        if (state == QAbstractAnimation::Running) {
            m_last.invalidate(); // a new run shows its first frame at once
            m_shown.reset();
            // Off Qt's animation clock: held here and moved on by ours. Qt
            // allows a state change from within this signal; the value at
            // the start is then set here rather than by Qt.
            m_holding = true;
            m_animation->pause();
            m_holding = false;
            m_startTime = m_animation->currentTime();
            m_since.start();
            m_due = nowMs() + m_intervalMs;
            m_clock = &Clock::forInterval(m_intervalMs);
            m_clock->join(this);
            m_animation->setCurrentTime(m_startTime);
            if (m_clock)
                plan();
            return;
        }
        if (state == QAbstractAnimation::Paused && m_holding)
            return;
        leaveClock();
        // And its last, wherever the clock left it: on the next turn of the
        // event loop, since an animation also stops when its owner is being
        // destroyed, and then the call is dropped with the pacer.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_look)
                    m_shown = m_look(m_animation->currentValue());
                m_frame();
            },
            Qt::QueuedConnection);
    });
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // A little early still counts: a shared clock may tick a few ms
        // before this run's interval is over.
        if (m_last.isValid() && m_last.elapsed() < m_intervalMs * 3 / 4)
            return;
        if (m_look) {
            const int look = m_look(value);
            if (look == m_shown)
                return;
            m_shown = look;
        }
        m_last.start();
        m_frame();
    });
}

FramePacer::~FramePacer()
{
    leaveClock();
}

void FramePacer::leaveClock()
{
    if (m_clock)
        m_clock->leave(this);
    m_clock = nullptr;
}

void FramePacer::step()
{
    m_animation->setCurrentTime(m_startTime + int(m_since.elapsed()));
    // A run that already shows how it ends is taken there at once (the last
    // frame follows as when it stops by itself), instead of waking the clock
    // through its quiet tail.
    if (m_clock && showsItsEnd())
        m_animation->setCurrentTime(m_animation->totalDuration());
    if (m_clock)
        plan();
}

bool FramePacer::showsItsEnd() const
{
    return m_look && m_shown && m_animation->loopCount() == 1 && *m_shown == m_look(m_animation->endValue());
}

void FramePacer::plan()
{
    const int now = m_animation->currentTime();
    m_due = nowMs() + m_intervalMs;
    // Where the value at a later time can be told (numbers eased from the
    // start to the end value, once), the next step is where the look will
    // have changed, or the end.
    const QVariant from = m_animation->startValue(), to = m_animation->endValue();
    const int duration = m_animation->duration();
    if (!showsItsEnd() && m_look && m_shown && duration > 0 && m_animation->loopCount() == 1 &&
        m_animation->direction() == QAbstractAnimation::Forward && m_animation->keyValues().size() == 2 &&
        from.typeId() == QMetaType::Double && to.typeId() == QMetaType::Double) {
        const QEasingCurve easing = m_animation->easingCurve();
        int later = now + m_intervalMs;
        while (later < duration) {
            const double progress = easing.valueForProgress(double(later) / duration);
            if (m_look(from.toDouble() + (to.toDouble() - from.toDouble()) * progress) != *m_shown)
                break;
            later += m_intervalMs;
        }
        m_due = nowMs() + std::min(later, duration) - now;
    }
    m_clock->schedule();
}

} // namespace velmora::app
