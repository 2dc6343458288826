#pragma once

#include "Files/OrganizerRule.h"

#include <QList>
#include <QString>

namespace velmora {
struct JunkItem;
struct ScannedFile;
struct OrganizationReport;
} // namespace velmora

namespace velmora::app {

// The texts of the Organizer page built from values: tab captions, the
// folder chips, the rules button, selection summaries and the four
// confirmations. Plain functions, main thread (they look texts up).
namespace OrganizerTexts {

// One confirmation dialog: its title, message and confirming button (the
// other button is always "Cancel").
struct Confirmation {
    QString title;
    QString message;
    QString confirm;
    bool destructive = true;

    bool operator==(const Confirmation&) const = default;
};

// The tabs' captions in tab order; the junk caption only when the report
// carries a junk report.
QStringList tabCaptions(const OrganizationReport& report);

// "Home folder" for the home folder itself, otherwise the path with the home
// folder shown as "~".
QString chipText(const QString& path, const QString& home);
QString chipToolTip(bool isOn);

// "Rules…" without rules, otherwise "Rules (N)…" with the enabled ones.
QString rulesButton(const QList<OrganizerRule>& rules);

// "N selected · size".
QString selectionSummary(qsizetype count, qint64 bytes);
// A group header's "N · size" (not translated).
QString groupCount(qsizetype count, qint64 bytes);

Confirmation moves(qsizetype count);
Confirmation trashCandidates(qsizetype count, qint64 bytes);
Confirmation trashFile(const ScannedFile& file);
Confirmation trashJunk(const QList<JunkItem>& items);

} // namespace OrganizerTexts

} // namespace velmora::app
