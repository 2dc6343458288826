#pragma once

#include "Store/EnumText.h"
#include "Store/SQLRow.h"
#include "Store/SQLValue.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

enum class ToolInvocationStatus { invalid, awaitingApproval, rejected, running, completed, failed, cancelled };

QString toRaw(ToolInvocationStatus status);
template <>
QList<ToolInvocationStatus> allCases<ToolInvocationStatus>();
// The status for people, through L ("Completed", "Awaiting approval", ...).
QString label(ToolInvocationStatus status);

enum class ToolAccessLevel { readOnly, modifiesFiles, executesCommands };

QString toRaw(ToolAccessLevel level);
template <>
QList<ToolAccessLevel> allCases<ToolAccessLevel>();
// "Read-only", "Modifies files", "Executes commands", through L.
QString label(ToolAccessLevel level);

enum class ApprovalDecisionRecord { notRequired, approved, rejected, cancelled };

QString toRaw(ApprovalDecisionRecord decision);
template <>
QList<ApprovalDecisionRecord> allCases<ApprovalDecisionRecord>();

// One row of the activity log: one run of an operation that changed
// something on the user's behalf. A plain value.
struct ToolInvocationRecord {
    QUuid id{};
    std::optional<QUuid> conversationID = std::nullopt;
    QString toolID{};
    QString argumentsRedacted{}; // stored unchanged; writers remove secrets first
    QString accessLevel{};       // meant to hold a ToolAccessLevel raw value
    bool requiresApproval = false;
    ToolInvocationStatus status = ToolInvocationStatus::invalid;
    std::optional<ApprovalDecisionRecord> decision = std::nullopt;
    QDateTime createdAt{};
    std::optional<QDateTime> startedAt = std::nullopt;
    std::optional<QDateTime> completedAt = std::nullopt;
    std::optional<QString> resultSummary = std::nullopt;
    std::optional<QString> error = std::nullopt;

    bool operator==(const ToolInvocationRecord&) const = default;

    // The 13 columns of tool_invocations in table order, comma-separated.
    static QString columnList();
    // The values of those columns, in the same order.
    QList<SQLValue> columnValues() const;
    // The record of a row; none when id, tool_id, status or created_at
    // cannot be read. The other columns are read leniently.
    static std::optional<ToolInvocationRecord> fromRow(const SQLRow& row);
};

} // namespace velmora
