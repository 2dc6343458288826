/*
 * Turns a list of metrics into comma-joined raw names and back, so that "latency,battery,battery"
 * decodes to two metrics.
 */
#include "Shell/Widget/WidgetChoice.h"

#include <QSet>
#include <QStringList>

namespace velmora::app::WidgetChoice {

QList<HealthMetric> decode(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QSet<QString> names(pieces.begin(), pieces.end());
    QList<HealthMetric> result;
    // Walking the cases rather than the pieces fixes the order and drops repeats, whatever the
    // text holds.
    for (HealthMetric metric : allCases<HealthMetric>()) {
        if (names.contains(toRaw(metric)))
            result.append(metric);
    }
    return result;
}

QString encode(const QList<HealthMetric>& metrics)
{
    QStringList names;
    names.reserve(metrics.size());
    for (HealthMetric metric : metrics)
        names.append(toRaw(metric));
    return names.join(QLatin1Char(','));
}

} // namespace velmora::app::WidgetChoice
