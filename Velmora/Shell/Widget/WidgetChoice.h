#pragma once

#include "Health/HealthMetric.h"

#include <QList>
#include <QString>

namespace velmora::app {

// The stored form of the widget's choice of metrics: raw names joined by ",".
namespace WidgetChoice {

// The metrics named in `text`, in canonical order without repeats. Pieces
// are split at every ",", not trimmed; empty and unknown pieces are ignored.
QList<HealthMetric> decode(const QString& text);

// The raw names in the given order joined by "," (empty for no metrics).
QString encode(const QList<HealthMetric>& metrics);

} // namespace WidgetChoice

} // namespace velmora::app
