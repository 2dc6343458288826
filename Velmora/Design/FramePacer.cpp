#include "Design/FramePacer.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace velmora::app {

// The clock of every running pacer with one interval: it ticks only while
// one runs. Owned by the application object, so that it goes before the
// event loop does.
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
        if (!m_pacers.contains(pacer))
            m_pacers.append(pacer);
        if (!m_timer.isActive())
            m_timer.start();
    }

    void leave(FramePacer* pacer)
    {
        m_pacers.removeOne(pacer);
        if (m_pacers.isEmpty())
            m_timer.stop();
    }

private:
    explicit Clock(int intervalMs) : QObject(QCoreApplication::instance())
    {
        m_timer.setInterval(intervalMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // A step may end a run (and so leave) or start another.
            const QList<FramePacer*> running = m_pacers;
            for (FramePacer* pacer : running) {
                if (m_pacers.contains(pacer))
                    pacer->step();
            }
        });
    }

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
            m_clock = &Clock::forInterval(m_intervalMs);
            m_clock->join(this);
            m_animation->setCurrentTime(m_startTime);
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
    // At its end the animation stops by itself (and leaves the clock); one
    // that already shows how it ends is taken there at once.
    int time = m_startTime + int(m_since.elapsed());
    if (m_look && m_shown && m_animation->loopCount() == 1 && *m_shown == m_look(m_animation->endValue()))
        time = m_animation->totalDuration();
    m_animation->setCurrentTime(time);
}

} // namespace velmora::app
