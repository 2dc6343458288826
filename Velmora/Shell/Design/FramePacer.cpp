#include "Shell/Design/FramePacer.h"

#include <QVariantAnimation>

namespace velmora::app {

FramePacer::FramePacer(QVariantAnimation* animation, std::function<void()> frame, int intervalMs)
    : QObject(animation), m_frame(std::move(frame)), m_intervalMs(intervalMs)
{
    connect(animation, &QAbstractAnimation::stateChanged, this, [this](QAbstractAnimation::State state) {
        if (state == QAbstractAnimation::Running)
            m_last.invalidate(); // a new run shows its first frame at once
        else
            m_frame(); // and its last, wherever the clock left it
    });
    connect(animation, &QVariantAnimation::valueChanged, this, [this] {
        if (m_last.isValid() && m_last.elapsed() < m_intervalMs)
            return;
        m_last.start();
        m_frame();
    });
}

} // namespace velmora::app
