/*
 * Holds the savings entries and a chosen month, and turns them into the texts and fractions of a
 * monthly report. Each change of entries or month stores the new input, rebuilds the report and
 * only then emits changed(), so listeners read figures that match. The text methods format the
 * finished report, while monthOptions() goes back to the entries and the clock.
 */
#include "Report/ReportModel.h"

#include "AppModel/LedgerRead.h"
#include "Store/ByteCountFormatter.h"
#include "Store/DiagnosticsLog.h"
#include "Store/Localization.h"
#include "Store/SavingsLedger.h"

#include <algorithm>
#include <exception>

namespace velmora::app {

ReportModel::ReportModel(QTimeZone calendar, Clock now, QObject* parent)
    : QObject(parent)
    , m_calendar(std::move(calendar))
    , m_now(std::move(now))
{
    // this-> is needed because the parameter of the same name hides the method, and its function
    // has already been moved into m_now.
    m_month = MonthlyReport::monthStart(this->now(), m_calendar);
    buildReport();
}

QDateTime ReportModel::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

void ReportModel::buildReport()
{
    m_report = MonthlyReport::build(m_entries, m_month, m_calendar);
}

void ReportModel::setEntries(QList<SavingsEntry> entries)
{
    m_entries = std::move(entries);
    buildReport();
    emit changed();
}

void ReportModel::setReportError(std::optional<QString> error)
{
    m_reportError = std::move(error);
    emit changed();
}

void ReportModel::reload(const SavingsLedger& ledger, DiagnosticsLog& log)
{
    LedgerRead read = readLedger(ledger, log);
    if (read.entries) {
        m_entries = std::move(*read.entries);
        buildReport();
    }
    // Assigned after a good read too, which clears an older message. A single changed() covers
    // entries and error together.
    m_reportError = std::move(read.error);
    emit changed();
}

void ReportModel::setMonth(const QDateTime& month)
{
    const QDateTime start = MonthlyReport::monthStart(month, m_calendar);
    // Any moment of a month stands for it: going from 14 March to 30 March gives the same start,
    // so nothing is rebuilt or signalled.
    if (start == m_month)
        return;
    m_month = start;
    buildReport();
    emit changed();
}

QList<QDateTime> ReportModel::monthOptions() const
{
    QList<QDateTime> options = MonthlyReport::months(m_entries, now(), m_calendar);
    if (!options.contains(m_month)) {
        // The chosen month lost its last entry (or the clock moved on): keep
        // offering it, so the picker never shows a month other than the one reported.
        options.append(m_month);
        std::sort(options.begin(), options.end(), [](const QDateTime& a, const QDateTime& b) { return a > b; });
    }
    return options;
}

QString ReportModel::monthLabel(const QDateTime& month, const QLocale& locale) const
{
    // Converted first, since the zone can change the month: 31 March 23:00 UTC is already 1 April
    // at UTC+2.
    const QDate day = month.toTimeZone(m_calendar).date();
    return locale.standaloneMonthName(day.month(), QLocale::LongFormat) + QLatin1Char(' ') + QString::number(day.year());
}

QString ReportModel::summaryTitle() const
{
    return L("You cleaned up %@", {formatFileBytes(m_report.bytes)});
}

QString ReportModel::summaryLine() const
{
    // Checked first, so a month with 0 bytes gets this hint even when the month before had
    // results.
    if (m_report.bytes == 0)
        return L("Nothing yet this month. Use Free Up Space or Clean Browsers, and it shows up here.");
    if (m_report.previousMonthBytes == 0)
        return L("Your first month with results.");
    return L("The month before: %@", {formatFileBytes(m_report.previousMonthBytes)});
}

QString ReportModel::itemsText() const
{
    return QString::number(m_report.items);
}

QString ReportModel::allTimeText() const
{
    return formatFileBytes(m_report.allTimeBytes);
}

QList<ReportModel::SourceLine> ReportModel::breakdown() const
{
    // At least 1, so an empty month does not divide by zero. A source with 300 of 1200 bytes gets
    // a fraction of 0.25.
    const double total = static_cast<double>(std::max<qint64>(m_report.bytes, 1));
    QList<SourceLine> lines;
    for (const SourceBytes& part : m_report.bySource)
        lines.append({title(part.source), formatFileBytes(part.bytes), std::min(1.0, part.bytes / total)});
    return lines;
}

} // namespace velmora::app
