#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace velmora::app {

// The layer that lays the first-run guide over the whole of its parent: a
// dimmed backdrop that swallows every click, and the guide on a rounded card
// in the middle. It fades in and out; the guide is made afresh each time the
// layer appears, so it always starts at its first page. While it fades, a
// picture of the card is drawn in its place: the card's own widgets carry
// shadow effects, which an effect on the whole layer would not draw. Once
// faded in, the layer draws a picture of the window behind it under its
// backdrop and counts as opaque, so that the guide's own movement (the
// welcome page's icon never rests) does not repaint the whole window under
// the backdrop each frame; the window behind can take no input meanwhile,
// and the picture is taken again when the layer changes size.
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
    // Whether the layer draws a picture of the window behind it.
    bool coversWithAPicture() const { return !m_behind.isNull(); }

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
    QSize cardSize() const;
    // Makes the window at least large enough for the card while the guide is
    // up (true), and gives it back its own smallest size afterwards.
    void holdCardInWindow(bool hold);
    void fadeFinished();
    // Takes (or drops) the picture of the window behind the layer.
    void takeBehind(bool wanted);

    GuideFactory m_makeGuide;
    QWidget* m_card = nullptr;
    QWidget* m_guide = nullptr;
    bool m_active = false;
    // 0 hidden … 1 fully shown.
    double m_opacity = 0;
    // The card as drawn while fading; null otherwise.
    QPixmap m_picture;
    // The window behind the settled layer; null otherwise.
    QPixmap m_behind;
    QVariantAnimation* m_animation;
    // The window's own smallest size while the guide holds it larger.
    std::optional<QSize> m_windowMinimum;
};

} // namespace velmora::app
