#pragma once

#include "Files/MailAccount.h"
#include "Files/OrganizerRule.h"
#include "Store/DiagnosticsLog.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

namespace velmora {

struct AuthorizedDirectoriesAddition;

// The user's choices that outlive a run. A plain value: copied, never
// shared; the application model holds the current one.
struct AppSettings {
    // As added (a path may begin with "~"); the roots of every scan.
    QStringList authorizedDirectories;
    // In the order the planner tries them.
    QList<OrganizerRule> organizerRules;
    bool watchForNewFiles = false;
    bool hasCompletedOnboarding = false;
    std::optional<MailAccount> mailAccount;
    QStringList mailFolders;
    QStringList mailKeptSenders;
    LogLevel logLevel = LogLevel::info;

    // A copy without empty folder entries and without repeats of an earlier
    // entry (texts compared exactly); everything else unchanged.
    AppSettings sanitized() const;

    // A copy with each of `paths` added unless an authorised folder already
    // covers it; entries the new folder covers are dropped. Paths are
    // stored as given; comparisons use their tilde-expanded canonical form.
    AuthorizedDirectoriesAddition addingAuthorizedDirectories(const QStringList& paths) const;

    // Throws EncodingError for a rule that JSON cannot hold.
    QJsonObject toJson() const;
    QByteArray toJsonData() const;
    // Every member is optional. A rule list or mail account that cannot be
    // read is dropped alone; any other unreadable member throws DecodingError.
    // `damaged`, when given, receives the description of each damaged member
    // that was left out (the rule list, the mail account).
    static AppSettings fromJson(const QJsonObject& object, QStringList* damaged = nullptr);
    // Throws DecodingError also for data that is not a JSON object.
    static AppSettings fromJsonData(const QByteArray& data, QStringList* damaged = nullptr);

    bool operator==(const AppSettings&) const = default;
};

struct AuthorizedDirectoriesAddition {
    AppSettings settings;
    // The paths that were added, in input order, as given.
    QStringList added;
};

} // namespace velmora
