#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace velmora::app {

// The card look: the content with `padding` on every side on a rounded
// surface (radius 14) in the card colours, with a faint edge and shadow. The
// shadow is a widget of its own beside the card (in the card's parent), kept
// under the card, at its place and shown with it.
class Card : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 14;

    explicit Card(int padding, QWidget* parent = nullptr);
    ~Card() override;

    // Where the card's content goes.
    QVBoxLayout* contentLayout() const { return m_layout; }
    int padding() const { return m_padding; }
    // A border of `width` points in `color` in place of the faint edge; an
    // invalid colour brings the faint edge back.
    void setBorder(const QColor& color, double width);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class Shadow;
    // Puts the shadow among the card's siblings, or drops it without a parent.
    void placeShadow();

    int m_padding;
    QVBoxLayout* m_layout;
    QColor m_border;
    double m_borderWidth = 1;
    QPointer<Shadow> m_shadow;
};

// Wraps `content` in a card.
Card* card(QWidget* content, int padding);

} // namespace velmora::app
