#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora::app {

// When an application was last used, in the interface language: "Never
// opened", "Used today" (today or a future date), "Used yesterday" … "Used
// 5 months ago" up to 180 days, then "Not used for %@ months" (days / 30).
// Days are whole days between the local dates of `lastUsed` and `now`.
QString lastUsedText(const std::optional<QDateTime>& lastUsed,
                     const QDateTime& now = QDateTime::currentDateTime());

} // namespace velmora::app
