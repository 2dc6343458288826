#pragma once

#include "Design/PaintThreads.h"

#include <QColor>
#include <QWidget>

namespace velmora::app {

// One core's bar: its percent above, a bar of its busy fraction, its label
// below; the help text as tool tip.
class CoreColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr double barArea = 90;
    static constexpr double smallestBar = 6;

    explicit CoreColumn(QWidget* parent = nullptr);
    void set(const QString& shortText, const QString& help, double fraction, const QColor& color);
    QString shortText() const { return m_short; }
    double fraction() const { return m_fraction; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The bar's height: at least the smallest bar, the whole area from 1 up.
    static double barHeight(double fraction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_short;
    double m_fraction = 0;
    QColor m_color;
    PaintThreads::KeptFill m_track;
};

} // namespace velmora::app
