#pragma once

#include <QColor>
#include <QWidget>

namespace velmora::app {

// The coloured bar laid over a card's leading edge (an insight's severity):
// a rounded strip `width` points wide, `inset` points short of the top and
// the bottom of the widget it follows. It takes no clicks, so the card
// under it stays clickable. Main thread.
class AccentBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 4;
    static constexpr int inset = 12;

    // Lies over `host`'s leading edge and follows its size.
    AccentBar(const QColor& color, QWidget* host);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QColor m_color;
};

} // namespace velmora::app
