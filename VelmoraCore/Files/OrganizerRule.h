#pragma once

#include "Files/RuleCondition.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

class DirectoryAuthorizer;
class LocalDates;
struct ScannedFile;

// A user's sorting rule: files for which every condition holds go to the
// destination template instead of their category folder. The settings keep
// the rules in the order the planner tries them. A plain value; touches no
// disk, safe to share between threads.
struct OrganizerRule {
    QUuid id;
    QString name;
    bool isEnabled = true;
    QList<RuleCondition> conditions;
    // A folder template: relative to the file's folder, or absolute ("/…",
    // "~/…"); "{year}", "{month}" and "{type}" are filled in per file.
    QString destination;

    // Enabled, with at least one condition, and all of them hold.
    bool matches(const ScannedFile& file, const QDateTime& now) const;

    // The absolute, lexically normalised folder where `file` goes, or nothing
    // when the destination has a problem. Nothing on disk is consulted: it
    // may still lie outside the authorised folders.
    std::optional<QString> destinationFolder(const ScannedFile& file) const;
    // The same, with the local dates of a batch of files kept in `dates`.
    std::optional<QString> destinationFolder(const ScannedFile& file, LocalDates& dates) const;

    // destinationFolder() resolved through the authorised-folder gate: the
    // canonical folder (symbolic links resolved) that a move may use. Throws
    // ToolError: invalidArguments with the destination problem, or the
    // gate's refusal when the folder lies outside the authorised folders or
    // in an excluded area.
    QString authorizedDestinationFolder(const ScannedFile& file, const DirectoryAuthorizer& authorizer) const;

    // The localised reason the destination is unusable, or nothing.
    std::optional<QString> destinationProblem() const;

    // "If <conditions> → <destination>", localised.
    QString summary() const;

    // The three ready-made rules of the editor, built once per run.
    static const QList<OrganizerRule>& examples();

    // Throws EncodingError for a condition that JSON cannot hold.
    QJsonObject toJson(const QString& codingPath = {}) const;
    // Throws DecodingError when a member is missing or of the wrong type,
    // or a condition cannot be read.
    static OrganizerRule fromJson(const QJsonValue& value, const QString& codingPath = {});

    bool operator==(const OrganizerRule&) const = default;
};

size_t qHash(const OrganizerRule& rule, size_t seed = 0);

} // namespace velmora
