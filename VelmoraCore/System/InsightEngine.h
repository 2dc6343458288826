#pragma once

#include "System/Insight.h"
#include "System/SystemSnapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace velmora::InsightEngine {

inline constexpr qint64 weekSeconds = 604'800;
inline constexpr qint64 monthSeconds = 2'592'000;
inline constexpr qint64 trendWindowSeconds = 1'209'600;

// The insights of a history (any order) at `now`: the last 7 days against
// days 7 to 30, highest severity first, equal ones in rule order. Pure;
// texts through L.
QList<Insight> analyze(const QList<SystemSnapshot>& history, const QDateTime& now);

// Days between the first and the last snapshot as given; 0 when empty.
double daysOfData(const QList<SystemSnapshot>& history);

// Least-squares trend per day; absent for fewer than 3 points, a span under
// 2 days or points that all share one date.
std::optional<double> slopePerDay(const QList<std::pair<QDateTime, double>>& points);

// The element at count / 2 after sorting (the upper middle for even counts).
std::optional<double> median(QList<double> values);

// Up to four short names of auto-start items, then " and N more".
QString prettyList(const QStringList& items);

} // namespace velmora::InsightEngine
