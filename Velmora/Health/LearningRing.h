#pragma once

#include <QWidget>

namespace velmora::app {

// The learning card's ring: a faint full circle, the share learned so far
// from the top clockwise in the Insights gradient, and the symbol inside.
class LearningRing : public QWidget {
    Q_OBJECT
public:
    static constexpr int diameter = 46;

    explicit LearningRing(QWidget* parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);

    QSize sizeHint() const override { return {diameter, diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress = 0;
};

} // namespace velmora::app
