#pragma once

#include "Store/EnumText.h"

#include <QList>
#include <QString>

namespace velmora {

// What happened to one item of a per-item file operation: done, skipped
// because a re-check just before the change failed (or the operation was
// cancelled), or failed while authorising the path or changing the file.
// A plain value, safe to pass between threads.
class OrganizerItemStatus {
public:
    enum class Kind { skipped, failed, done };

    // The reason as given: callers pass it through L themselves, except
    // "cancelled", which is stored in English.
    static OrganizerItemStatus skipped(const QString& reason) { return {Kind::skipped, reason}; }
    static OrganizerItemStatus failed(const QString& message) { return {Kind::failed, message}; }
    static OrganizerItemStatus done() { return {Kind::done, {}}; }
    // skipped with the reason "cancelled".
    static OrganizerItemStatus cancelled();
    // skipped with L(`reasonKey`).
    static OrganizerItemStatus skippedFor(const char* reasonKey);

    Kind kind() const { return m_kind; }
    bool isDone() const { return m_kind == Kind::done; }
    // The reason of a skip or the message of a failure; empty for done.
    const QString& text() const { return m_text; }

    bool operator==(const OrganizerItemStatus&) const = default;

private:
    OrganizerItemStatus(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}

    Kind m_kind;
    QString m_text;
};

QString toRaw(OrganizerItemStatus::Kind kind);
template <>
QList<OrganizerItemStatus::Kind> allCases<OrganizerItemStatus::Kind>();

// One outcome per item, keyed by the path the caller recognises.
struct OrganizerItemOutcome {
    QString path;
    OrganizerItemStatus status;

    const QString& id() const { return path; }
    bool operator==(const OrganizerItemOutcome&) const = default;
};

// The number of outcomes that are done.
qsizetype doneCount(const QList<OrganizerItemOutcome>& outcomes);

// The skip reasons of the organizer executor (English keys of L).
namespace SkipReason {
inline constexpr auto cancelled = "cancelled";
inline constexpr auto protectedLocation = "protected location";
inline constexpr auto noLongerExists = "file no longer exists";
inline constexpr auto destinationExists = "a file already exists at the destination";
inline constexpr auto notWhereMoved = "file is no longer where it was moved";
inline constexpr auto originalTaken = "a different file now exists at the original location";
inline constexpr auto changedSinceAnalysis = "file changed since the analysis";
inline constexpr auto relatedMissing = "the file it resembles no longer exists";
inline constexpr auto keeperChanged = "the kept copy is missing or no longer identical";
// A kept copy chosen in the same action as a duplicate of it that went to
// the Trash; %@ is that duplicate's path.
inline constexpr auto keptLastCopy = "kept: it is the last copy of %@";
inline constexpr auto junkMissing = "no longer exists";
inline constexpr auto notJunkLocation = "not a known cache, log or backup location";
} // namespace SkipReason

} // namespace velmora
