/*
 * Turns the raw fields of a tool-invocation record into the texts the activity table shows. One
 * table of known tools serves both the title of a single record and the full list of titles, which
 * the view measures to size its action column. The functions keep no state, and absent values
 * become a dash or an empty text.
 */
#include "Activity/ActivityTexts.h"

#include "Store/Localization.h"
#include "Store/NumberText.h"
#include "Store/ToolInvocationRecord.h"

namespace velmora::app::ActivityTexts {

namespace {

constexpr qint64 millisecondsPerSecond = 1000;

struct KnownTool {
    const char* toolID;
    const char* title;
};

// Titles are stored untranslated and go through L at each look-up. An entry added here also takes
// part in the measured width of the action column.
constexpr KnownTool knownTools[] = {
    {"organizer_apply_moves", "Sorted files into folders"},
    {"organizer_undo", "Undid a sort"},
    {"organizer_trash", "Moved duplicates to the Trash"},
    {"organizer_trash_junk", "Moved junk to the Trash"},
    {"cleaner_trash_temp_files", "Moved temporary files to the Trash"},
    {"uninstaller_trash", "Uninstalled an app"},
    {"mail_move_to_trash", "Moved e-mails to the Trash"},
    {"mail_delete_permanently", "Emptied e-mails from the mail Trash"},
    {"startup_toggle", "Switched a startup program on or off"},
    {"browsers_trash", "Moved browser data to the Trash"},
};

} // namespace

QString actionTitle(const QString& toolID)
{
    for (const KnownTool& tool : knownTools) {
        if (toolID == QLatin1String(tool.toolID))
            return L(tool.title);
    }
    return toolID;
}

QStringList actionTitles()
{
    QStringList titles;
    for (const KnownTool& tool : knownTools)
        titles.append(L(tool.title));
    return titles;
}

QString durationText(const std::optional<QDateTime>& startedAt, const std::optional<QDateTime>& completedAt)
{
    if (!startedAt || !completedAt)
        return QStringLiteral("—");
    const qint64 milliseconds = startedAt->msecsTo(*completedAt);
    // 999 gives "999 ms", while 1000 is divided as a double and gives "1.0 s".
    if (milliseconds < millisecondsPerSecond)
        return QString::number(milliseconds) + QStringLiteral(" ms");
    return L("%@ s", {formatDecimal(static_cast<double>(milliseconds) / millisecondsPerSecond, 1)});
}

QString resultText(const ToolInvocationRecord& record)
{
    // A record can hold both texts, as after a partly failed action. The error wins, and the
    // summary is then not shown.
    if (record.error)
        return *record.error;
    if (record.resultSummary)
        return *record.resultSummary;
    return QStringLiteral("—");
}

QString resultToolTip(const ToolInvocationRecord& record)
{
    // Empty instead of a dash, because Qt shows no tool tip for an empty text.
    return record.error.value_or(record.resultSummary.value_or(QString()));
}

} // namespace velmora::app::ActivityTexts
