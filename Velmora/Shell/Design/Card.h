#pragma once

#include <QColor>
#include <QWidget>

class QVBoxLayout;

namespace velmora::app {

// The card look: the content with `padding` on every side on a rounded
// surface (radius 14) in the card colours, with a faint edge and shadow.
class Card : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 14;

    explicit Card(int padding, QWidget* parent = nullptr);

    // Where the card's content goes.
    QVBoxLayout* contentLayout() const { return m_layout; }
    int padding() const { return m_padding; }
    // A border of `width` points in `color` in place of the faint edge; an
    // invalid colour brings the faint edge back.
    void setBorder(const QColor& color, double width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class ShadowEffect;

    int m_padding;
    QVBoxLayout* m_layout;
    QColor m_border;
    double m_borderWidth = 1;
};

// Wraps `content` in a card.
Card* card(QWidget* content, int padding);

} // namespace velmora::app
