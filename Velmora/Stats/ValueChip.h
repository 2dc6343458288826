#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace velmora::app {

class FittedLabel;

// A tinted tile with a small label over a large value (one line, shrinking
// to 70 % before it is cut) and a bar of the tint at its leading edge;
// without a colour of its own it takes the page's accent.
class ValueChip : public QWidget {
    Q_OBJECT
public:
    ValueChip(const QString& label, QColor color = {}, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const;
    QString label() const;
    QColor tint() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label;
    FittedLabel* m_value;
    QColor m_color;
};

} // namespace velmora::app
