#pragma once

#include "Store/ToolInvocationRecord.h"

namespace velmora::test {

// A completed activity record of `toolID` created at `createdAt`, which ran
// for `durationMs` from its creation, with a summary.
inline ToolInvocationRecord activityRecord(const QString& toolID, const QDateTime& createdAt, qint64 durationMs)
{
    return ToolInvocationRecord{.id = QUuid::createUuid(),
                                .toolID = toolID,
                                .argumentsRedacted = QStringLiteral("{\"items\":1}"),
                                .accessLevel = toRaw(ToolAccessLevel::modifiesFiles),
                                .requiresApproval = true,
                                .status = ToolInvocationStatus::completed,
                                .decision = ApprovalDecisionRecord::approved,
                                .createdAt = createdAt,
                                .startedAt = createdAt,
                                .completedAt = createdAt.addMSecs(durationMs),
                                .resultSummary = QStringLiteral("Moved 1 file")};
}

} // namespace velmora::test
