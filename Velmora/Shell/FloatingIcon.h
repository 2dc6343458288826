#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QWidget>

class QTimer;
class QVariantAnimation;

namespace velmora::app {

// The animated application icon of the guide's "Welcome" page: a breathing
// gold glow, the icon bobbing with its shadow, and two sparkles twinkling in
// counter-phase. Its two endless animations run only while it is on screen
// and start from their initial state each time it appears, so nothing ticks
// while it is hidden. They are not driven by Qt's animation clock (sixty
// ticks a second for as long as the guide stands open) but by a slower
// clock of the icon's own, which wakes only for a tick on which something
// moves by a whole pixel or a visible step. Its frame is 200 points tall;
// the widget is taller by `overhang` above and below, room for the glow to
// spread past the frame. Decorative: hidden from accessibility. Main thread.
class FloatingIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int frameHeight = 200;
    static constexpr int overhang = 17;
    static constexpr int bobMs = 2400;     // one way up or down
    static constexpr int twinkleMs = 1600; // one way

    explicit FloatingIcon(QWidget* parent = nullptr);

    // The icon's clock ticks on a grid of this step: at its fastest the icon
    // moves about a device pixel between two ticks (at twice the density).
    // Each tick wakes the program, which costs more than drawing the frame,
    // so ticks on which nothing would change are skipped.
    static constexpr int clockMs = 80;

    bool isAnimating() const;
    // How far each animation has gone towards its far state: 0 at rest (icon
    // 6 points low, glow small, large sparkle faint), 1 at the far end.
    double up() const;
    double twinkle() const;
    // The running (paused between the icon's own ticks) animations, for
    // driving them to a chosen moment.
    QVariantAnimation* upAnimation() const { return m_up; }
    QVariantAnimation* twinkleAnimation() const { return m_twinkle; }

    // The first tick of the clock's grid after `elapsed` ms since the icon
    // appeared on which its frame differs from the one at `elapsed`: the
    // tick the clock wakes for.
    qint64 nextChangeAfter(qint64 elapsed) const;

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What a frame shows, in the steps it is drawn in.
    struct Frame {
        int bob = 0;     // device pixels from the middle
        int twinkle = 0; // of the glow's sizes and the sparkles' opacities
        bool operator==(const Frame&) const = default;
    };

    Frame frameNow() const;
    // The frame `elapsed` ms after the icon appeared, as the animations
    // would then give it.
    Frame frameAt(qint64 elapsed) const;
    Frame frameFor(double up, double twinkle) const;
    void tick();
    // Sets the clock for nextChangeAfter(elapsed).
    void planNextTick(qint64 elapsed);
    QRect artworkRect() const;
    void prepareArtwork(qreal devicePixelRatio);
    // The glow at the `step`th of its sizes, drawn once and kept.
    const QPixmap& glowAt(int step);

    QVariantAnimation* m_up;
    QVariantAnimation* m_twinkle;
    QTimer* m_clock;
    QElapsedTimer m_since;
    qint64 m_due = 0; // the tick the clock is set for, in ms since m_since
    Frame m_shown;
    qreal m_artworkRatio = 0;
    QPixmap m_figure;           // the icon over its shadow
    double m_figureMargin = 0; // points from the picture's corner to the icon's
    QPixmap m_largeSparkle;
    QPixmap m_smallSparkle;
    QHash<int, QPixmap> m_glows;
};

} // namespace velmora::app
