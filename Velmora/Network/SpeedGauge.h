#pragma once

#include "Design/Card.h"
#include "Network/NetworkTexts.h"

class QLabel;
class QProgressBar;

namespace velmora::app {

class SymbolView;

// One result tile of the speed test on a card: the symbol and title in the
// tile's colour over the large value with its unit, and a spinner while
// the tile's measure is taken. A number tile: no dial.
class SpeedGauge : public Card {
    Q_OBJECT
public:
    static constexpr int padding = 14;
    static constexpr int spacing = 8;
    // The value's size against the body text (34 points over 13).
    static constexpr double valueScale = 34.0 / 13.0;

    explicit SpeedGauge(QWidget* parent = nullptr);

    void setGauge(const NetworkTexts::Gauge& gauge);
    const NetworkTexts::Gauge& gauge() const { return m_gauge; }

    QLabel* titleLabel() const { return m_title; }
    QLabel* valueLabel() const { return m_value; }
    QLabel* unitLabel() const { return m_unit; }
    QProgressBar* spinner() const { return m_spinner; }

private:
    NetworkTexts::Gauge m_gauge;
    SymbolView* m_symbol;
    QLabel* m_title;
    QLabel* m_value;
    QLabel* m_unit;
    QProgressBar* m_spinner;
};

} // namespace velmora::app
