#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;

namespace velmora::app {

// A row of equal cells, the first ones lit in proportion to a fraction: in
// one colour when given, else each lit cell by how far along it sits (mint,
// amber from 60 %, coral from 85 %).
class SegmentedMeter : public QWidget {
    Q_OBJECT
public:
    SegmentedMeter(int cells, int height, QWidget* parent = nullptr);
    void setFraction(double fraction);
    void setColor(const QColor& color); // invalid: the zone colours
    double fraction() const { return m_fraction; }

    // ⌈cells × fraction clamped to 0…1⌉.
    static int litCells(double fraction, int cells);
    // The colour of cell `index` (0-based); absent for an unlit cell.
    static std::optional<QColor> cellColor(int index, int cells, double fraction, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_cells;
    double m_fraction = 0;
    QColor m_color;
};

// A labelled meter: an optional colour dot, the label and the value (the
// percentage of the fraction when no value is given) over a meter of 8
// points.
class UsageBar : public QWidget {
    Q_OBJECT
public:
    explicit UsageBar(int cells, QWidget* parent = nullptr);
    // `value` absent shows the fraction as a whole percent.
    void set(const QString& label, double fraction, const std::optional<QString>& value = std::nullopt,
             const QColor& color = {}, const QColor& swatch = {});
    QString label() const;
    QString valueText() const;
    SegmentedMeter* meter() const { return m_meter; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label;
    QLabel* m_value;
    SegmentedMeter* m_meter;
    QColor m_swatch;
};

} // namespace velmora::app
