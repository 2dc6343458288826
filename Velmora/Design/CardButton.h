#pragma once

#include <QColor>
#include <QPushButton>

class QVariantAnimation;
class QVBoxLayout;

namespace velmora::app {

class Card;

// A card the user clicks anywhere on: a flat button filled by a `Card`.
// With a hover tint, the pointer over it draws a 1.5-point border in that
// tint at 60 % on the card's rounded outline and enlarges the card's content
// to 1.01, both easing out over 0.15 s; leaving takes both away the same
// way. Main thread.
class CardButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int hoverMs = 150;
    static constexpr double hoverBorderOpacity = 0.6;
    static constexpr double hoverBorderWidth = 1.5;
    static constexpr double hoverScale = 1.01;

    explicit CardButton(int padding, QWidget* parent = nullptr);

    Card* card() const { return m_card; }
    // Where the card's content goes.
    QVBoxLayout* contentLayout() const;

    // An invalid tint (the default) turns the hover look off.
    void setHoverTint(const QColor& tint);
    QColor hoverTint() const { return m_tint; }

    // The hover look as drawn now: 0 at rest, 1 with the pointer over the card.
    double hoverProgress() const;
    double borderOpacity() const { return hoverBorderOpacity * hoverProgress(); }
    double scale() const { return 1 + (hoverScale - 1) * hoverProgress(); }
    // The running hover change, or null when none runs.
    QVariantAnimation* hoverAnimation() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class HoverEffect;

    void setHovering(bool hovering);

    Card* m_card;
    QColor m_tint;
    HoverEffect* m_effect = nullptr;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace velmora::app
