#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace velmora::app {

// The layer that lays the first-run guide over the whole of its parent: a
// dimmed backdrop that swallows every click, and the guide on a rounded card
// in the middle. It fades in and out; the guide is made afresh each time the
// layer appears, so it always starts at its first page. While it fades, a
// picture of the card is drawn in its place: the card's own widgets carry
// shadow effects, which an effect on the whole layer would not draw.
class OnboardingOverlay : public QWidget {
    Q_OBJECT
public:
    using GuideFactory = std::function<QWidget*(QWidget* parent)>;

    static constexpr double backdropOpacity = 0.35;
    static constexpr double cornerRadius = 20;
    static constexpr int fadeMs = 200;

    OnboardingOverlay(GuideFactory makeGuide, QWidget* parent);

    // Shows (true) or removes (false) the layer.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // The guide while the layer is up; null otherwise.
    QWidget* guide() const { return m_guide; }
    // Whether a fade is running.
    bool isFading() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCard();
    void fadeFinished();

    GuideFactory m_makeGuide;
    QWidget* m_card = nullptr;
    QWidget* m_guide = nullptr;
    bool m_active = false;
    // 0 hidden … 1 fully shown.
    double m_opacity = 0;
    // The card as drawn while fading; null otherwise.
    QPixmap m_picture;
    QVariantAnimation* m_animation;
};

} // namespace velmora::app
