#pragma once

#include <QStackedWidget>

class QVariantAnimation;

namespace velmora::app {

// A stack of pages that shows one at a time and replaces it with a slide
// combined with a fade: moving forward, the incoming page enters from the
// trailing edge and the outgoing one leaves towards the leading edge; moving
// back, the reverse (the edges follow the layout direction). The pages never
// move themselves: the new page is current at its own geometry at once, and
// while the slide runs an overlay paints pictures of both pages over it.
// Main thread.
class SlidingPages : public QStackedWidget {
    Q_OBJECT
public:
    // The slide follows a spring (response 0.42 s, damping fraction 0.86),
    // which has settled to within a fraction of a point after this time.
    static constexpr int slideMs = 500;

    explicit SlidingPages(QWidget* parent = nullptr);
    ~SlidingPages() override;

    // Makes page `index` current. Slides when the stack is on screen and the
    // page changes, else switches at once. A slide started while another
    // runs replaces it, starting from the page that was current.
    void slideTo(int index, bool forward);

    // The running slide, or null when none runs.
    QVariantAnimation* slide() const;
    // Horizontal offsets of the running slide: where the incoming page starts
    // and where the outgoing page ends (both 0 when none runs).
    int incomingStart() const;
    int outgoingEnd() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Overlay;

    void endSlide();

    Overlay* m_overlay;
    QVariantAnimation* m_animation;
};

} // namespace velmora::app
