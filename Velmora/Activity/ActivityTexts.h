#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {
struct ToolInvocationRecord;
}

namespace velmora::app::ActivityTexts {

// The title of a known tool identifier through L; any other identifier
// exactly as it is.
QString actionTitle(const QString& toolID);
// The titles of every known tool identifier, through L.
QStringList actionTitles();

// "—" when either time is absent; below one second the whole milliseconds
// ("250 ms", cut toward zero), from one second on the seconds with one
// decimal ("12.0 s"). Never translated.
QString durationText(const std::optional<QDateTime>& startedAt, const std::optional<QDateTime>& completedAt);

// The record's error, else its result summary, else "—".
QString resultText(const ToolInvocationRecord& record);
// The error, else the summary, else empty.
QString resultToolTip(const ToolInvocationRecord& record);

} // namespace velmora::app::ActivityTexts
