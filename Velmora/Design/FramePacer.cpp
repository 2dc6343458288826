#include "Design/FramePacer.h"

#include <QVariantAnimation>

namespace velmora::app {

FramePacer::FramePacer(QVariantAnimation* animation, std::function<void()> frame, int intervalMs)
    : QObject(animation), m_frame(std::move(frame)), m_intervalMs(intervalMs)
{
    connect(animation, &QAbstractAnimation::stateChanged, this, [this](QAbstractAnimation::State state) {
        if (state == QAbstractAnimation::Running) {
            m_last.invalidate(); // a new run shows its first frame at once
            return;
        }
        // And its last, wherever the clock left it: on the next turn of the
        // event loop, since an animation also stops when its owner is being
        // destroyed, and then the call is dropped with the pacer.
        QMetaObject::invokeMethod(this, [this] { m_frame(); }, Qt::QueuedConnection);
    });
    connect(animation, &QVariantAnimation::valueChanged, this, [this] {
        if (m_last.isValid() && m_last.elapsed() < m_intervalMs)
            return;
        m_last.start();
        m_frame();
    });
}

} // namespace velmora::app
