#pragma once

#include <QWidget>

namespace velmora::app {

// A numbered step of the mail tool: the number on a small circle in the
// tool's gradient, then the caption, on a faintly tinted capsule.
class StepPill : public QWidget {
    Q_OBJECT
public:
    static constexpr int circleSize = 20;

    StepPill(int number, const QString& text, QWidget* parent = nullptr);

    int number() const { return m_number; }
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_number;
    QString m_text;
};

} // namespace velmora::app
