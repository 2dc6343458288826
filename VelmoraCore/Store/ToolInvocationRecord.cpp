/*
 * Converts activity records to and from database rows, and gives their enums a stored spelling and
 * a label for people. Writing pairs columnList with columnValues by position, while reading in
 * fromRow goes by column name. The status is stored as its toRaw text, so respelling one would
 * make new rows differ from those already stored.
 */
#include "Store/ToolInvocationRecord.h"

#include "Store/Localization.h"
#include "Store/RecordCoding.h"

#include <cmath>

namespace velmora {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out
// one that is missing here. The return after it gives an empty string for a number outside the
// enum.
QString toRaw(ToolInvocationStatus status)
{
    switch (status) {
    case ToolInvocationStatus::invalid: return QStringLiteral("invalid");
    case ToolInvocationStatus::awaitingApproval: return QStringLiteral("awaiting_approval");
    case ToolInvocationStatus::rejected: return QStringLiteral("rejected");
    case ToolInvocationStatus::running: return QStringLiteral("running");
    case ToolInvocationStatus::completed: return QStringLiteral("completed");
    case ToolInvocationStatus::failed: return QStringLiteral("failed");
    case ToolInvocationStatus::cancelled: return QStringLiteral("cancelled");
    }
    return {};
}

// Kept by hand in declaration order. Nothing ties this list to the enum, so a new status has to be
// added here as well as in toRaw and label.
template <>
QList<ToolInvocationStatus> allCases<ToolInvocationStatus>()
{
    return {ToolInvocationStatus::invalid,   ToolInvocationStatus::awaitingApproval, ToolInvocationStatus::rejected,
            ToolInvocationStatus::running,   ToolInvocationStatus::completed,        ToolInvocationStatus::failed,
            ToolInvocationStatus::cancelled};
}

// For display only: awaitingApproval reads "Awaiting approval" here but is stored as
// "awaiting_approval".
QString label(ToolInvocationStatus status)
{
    switch (status) {
    case ToolInvocationStatus::invalid: return L("Invalid");
    case ToolInvocationStatus::awaitingApproval: return L("Awaiting approval");
    case ToolInvocationStatus::rejected: return L("Rejected");
    case ToolInvocationStatus::running: return L("Running");
    case ToolInvocationStatus::completed: return L("Completed");
    case ToolInvocationStatus::failed: return L("Failed");
    case ToolInvocationStatus::cancelled: return L("Cancelled");
    }
    return {};
}

// A record keeps its access level as a plain string, so this text reaches the table only if the
// writer put it in accessLevel; columnValues passes on whatever is there.
QString toRaw(ToolAccessLevel level)
{
    switch (level) {
    case ToolAccessLevel::readOnly: return QStringLiteral("read_only");
    case ToolAccessLevel::modifiesFiles: return QStringLiteral("modifies_files");
    case ToolAccessLevel::executesCommands: return QStringLiteral("executes_commands");
    }
    return {};
}

template <>
QList<ToolAccessLevel> allCases<ToolAccessLevel>()
{
    return {ToolAccessLevel::readOnly, ToolAccessLevel::modifiesFiles, ToolAccessLevel::executesCommands};
}

QString label(ToolAccessLevel level)
{
    switch (level) {
    case ToolAccessLevel::readOnly: return L("Read-only");
    case ToolAccessLevel::modifiesFiles: return L("Modifies files");
    case ToolAccessLevel::executesCommands: return L("Executes commands");
    }
    return {};
}

// The texts for rejected and cancelled equal those of the statuses with the same names, but they
// belong to the decision column and are read back as a different enum.
QString toRaw(ApprovalDecisionRecord decision)
{
    switch (decision) {
    case ApprovalDecisionRecord::notRequired: return QStringLiteral("not_required");
    case ApprovalDecisionRecord::approved: return QStringLiteral("approved");
    case ApprovalDecisionRecord::rejected: return QStringLiteral("rejected");
    case ApprovalDecisionRecord::cancelled: return QStringLiteral("cancelled");
    }
    return {};
}

template <>
QList<ApprovalDecisionRecord> allCases<ApprovalDecisionRecord>()
{
    return {ApprovalDecisionRecord::notRequired, ApprovalDecisionRecord::approved, ApprovalDecisionRecord::rejected,
            ApprovalDecisionRecord::cancelled};
}

QString ToolInvocationRecord::columnList()
{
    return QStringLiteral("id, conversation_id, tool_id, arguments_redacted, access_level, requires_approval, status, "
                          "decision, created_at, started_at, completed_at, result_summary, error");
}

QList<SQLValue> ToolInvocationRecord::columnValues() const
{
    // Each value must stand where its name stands in columnList; status, for example, is seventh
    // in both. Every entry is an SQLValue, so a swapped pair would still compile and end up under
    // the wrong columns.
    return {
        RecordCoding::id(id),
        RecordCoding::optionalID(conversationID),
        SQLValue::text(toolID),
        SQLValue::text(argumentsRedacted),
        SQLValue::text(accessLevel),
        SQLValue::integer(requiresApproval ? 1 : 0),
        SQLValue::text(toRaw(status)),
        RecordCoding::optionalRaw(decision),
        RecordCoding::seconds(createdAt),
        RecordCoding::optionalSeconds(startedAt),
        RecordCoding::optionalSeconds(completedAt),
        SQLValue::optionalText(resultSummary),
        SQLValue::optionalText(error),
    };
}

std::optional<ToolInvocationRecord> ToolInvocationRecord::fromRow(const SQLRow& row)
{
    const auto id = RecordCoding::readID(row, QStringLiteral("id"));
    const auto toolID = row.stringValue(QStringLiteral("tool_id"));
    const auto status = RecordCoding::readEnum<ToolInvocationStatus>(row, QStringLiteral("status"));
    const auto createdAt = RecordCoding::readDate(row, QStringLiteral("created_at"));
    // Rejecting the row here keeps an unreadable status from passing as the struct's default,
    // invalid, which is also a status that can really be stored.
    if (!id || !toolID || !status || !createdAt)
        return std::nullopt;

    ToolInvocationRecord record;
    record.id = *id;
    record.conversationID = RecordCoding::readID(row, QStringLiteral("conversation_id"));
    record.toolID = *toolID;
    // A missing text becomes an empty string instead of costing the whole row.
    record.argumentsRedacted = row.stringValue(QStringLiteral("arguments_redacted")).value_or(QString());
    record.accessLevel = row.stringValue(QStringLiteral("access_level")).value_or(QString());
    // Read as a number and cut toward zero: 1 gives true, 0.5 gives false, and an absent value
    // gives false.
    const auto approval = row.doubleValue(QStringLiteral("requires_approval"));
    record.requiresApproval = approval && std::trunc(*approval) != 0;
    record.status = *status;
    // Unlike the status, a decision that cannot be read is just left empty.
    record.decision = RecordCoding::readEnum<ApprovalDecisionRecord>(row, QStringLiteral("decision"));
    record.createdAt = *createdAt;
    record.startedAt = RecordCoding::readDate(row, QStringLiteral("started_at"));
    record.completedAt = RecordCoding::readDate(row, QStringLiteral("completed_at"));
    record.resultSummary = row.stringValue(QStringLiteral("result_summary"));
    record.error = row.stringValue(QStringLiteral("error"));
    return record;
}

} // namespace velmora
