#pragma once

#include <QAbstractButton>
#include <QColor>

namespace velmora::app {

// A small on/off switch: a rounded track, filled with the tint when on,
// with a round knob at the side of the state. Checkable; clicking or Space
// flips it and emits toggled(). No visible label (give it an accessible name).
class StartupSwitch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int trackWidth = 36;
    static constexpr int trackHeight = 20;

    explicit StartupSwitch(const QColor& tint, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
};

} // namespace velmora::app
