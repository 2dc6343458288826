#pragma once

#include <QObject>

class QVariantAnimation;
class QWidget;

namespace velmora::app {

// Shows and hides one widget by sliding it down from its top edge while it
// fades in, and back up while it fades out. The widget holds its place in
// the layout for the whole way and is hidden once it has gone. A child of
// the widget it animates. Main thread.
class SlideReveal : public QObject {
    Q_OBJECT
public:
    static constexpr int revealMs = 250;

    explicit SlideReveal(QWidget* target);

    // Shows or hides the target: animated while its parent is on screen, at
    // once otherwise. A change during a running one turns back from where
    // the widget is.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    // How far the target is shown now, 0 to 1.
    double progress() const;
    // The running change, or null when none runs.
    QVariantAnimation* animation() const;

private:
    class Effect;

    void settle();

    QWidget* m_target;
    Effect* m_effect;
    QVariantAnimation* m_animation;
    bool m_shown;
};

} // namespace velmora::app
