#pragma once

#include <QPushButton>

class QGraphicsDropShadowEffect;
class QVariantAnimation;

namespace velmora::app {

// The prominent button: its label on the gold gradient, slightly shrunk while
// pressed, faded while disabled.
class PrimaryButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr double disabledOpacity = 0.45;
    static constexpr double pressedScale = 0.97;
    static constexpr double shadowOpacity = 0.3;
    static constexpr double pressedShadowOpacity = 0.1;
    static constexpr int pressAnimationMs = 120;

    explicit PrimaryButton(const QString& text, QWidget* parent = nullptr);

    // How far the press is drawn: 0 released, 1 pressed (animated between).
    double pressProgress() const { return m_press; }
    // The opacity and scale it draws with now.
    double drawnOpacity() const;
    double drawnScale() const;
    double drawnShadowOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void animatePress(bool pressed);

    double m_press = 0;
    QVariantAnimation* m_animation;
    QGraphicsDropShadowEffect* m_shadow;
};

} // namespace velmora::app
