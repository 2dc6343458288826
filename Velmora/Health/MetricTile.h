#pragma once

#include "Health/HealthMetric.h"
#include "System/SystemSnapshot.h"

#include <QAbstractButton>

class QLabel;

namespace velmora::app {

class CircledSymbol;
class FittedLabel;
class SymbolView;

// One metric's current reading as a clickable tile: its symbol in its
// colour, the reading (without one "—", or "Not available yet" when
// compact), its name and, under the pointer,
// a chart hint. Normal on the insights screen, compact in the widget, where
// the name wraps across the tile's width under the reading. A
// click anywhere on it emits clicked(); the parent decides what opens.
class MetricTile : public QAbstractButton {
    Q_OBJECT
public:
    MetricTile(HealthMetric metric, const SystemSnapshot& snapshot, bool compact, QWidget* parent = nullptr);

    HealthMetric metric() const { return m_metric; }
    bool isCompact() const { return m_compact; }
    void setSnapshot(const SystemSnapshot& snapshot);
    // What a compact tile says without a reading ("Not available yet" until
    // set); applies from the next snapshot on.
    void setUnavailableText(const QString& text) { m_unavailable = text; }
    // The reading as shown.
    QString value() const;
    bool isHovering() const { return m_hovering; }
    // Whether the chart hint is drawn (only while hovering).
    bool showsHint() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    const HealthMetric m_metric;
    const bool m_compact;
    bool m_hovering = false;
    CircledSymbol* m_icon;
    FittedLabel* m_value;
    QWidget* m_title; // a fitted one-line label, or a wrapping one when compact
    SymbolView* m_hint;
    QString m_unavailable;
};

} // namespace velmora::app
