#pragma once

#include "Store/InterfaceLocale.h"
#include "Store/MonthlyReport.h"
#include "Store/SavingsEntry.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace velmora {
class DiagnosticsLog;
class SavingsLedger;
} // namespace velmora

namespace velmora::app {

// The monthly report screen's state: the savings entries it summarises, the
// message of a failed read, and the chosen month. The chosen month's report
// is built again whenever the entries or the month change; everything shown
// is computed from these. Main thread only.
class ReportModel : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // One line of the breakdown by source.
    struct SourceLine {
        QString title;
        QString bytes;
        double fraction = 0; // of the month's bytes, 0…1

        bool operator==(const SourceLine&) const = default;
    };

    // `calendar` decides where months begin; `now` gives the current moment.
    explicit ReportModel(QTimeZone calendar = QTimeZone::systemTimeZone(), Clock now = {}, QObject* parent = nullptr);

    const QList<SavingsEntry>& entries() const { return m_entries; }
    void setEntries(QList<SavingsEntry> entries);
    const std::optional<QString>& reportError() const { return m_reportError; }
    void setReportError(std::optional<QString> error);
    // Reads the ledger: on success takes its entries and clears the error;
    // on failure keeps the entries and sets the error (readLedger).
    void reload(const SavingsLedger& ledger, DiagnosticsLog& log);

    // The first instant of the chosen month (the current month at first).
    const QDateTime& month() const { return m_month; }
    void setMonth(const QDateTime& month);
    // The months with entries and the current month, newest first; the
    // chosen month is always among them, also when no entry is left in it.
    QList<QDateTime> monthOptions() const;
    // The month's full name and year in `locale`.
    QString monthLabel(const QDateTime& month, const QLocale& locale = interfaceLocale()) const;

    const MonthlyReport& report() const { return m_report; }
    QString summaryTitle() const;
    QString summaryLine() const;
    QString itemsText() const;
    QString allTimeText() const;
    QList<SourceLine> breakdown() const;

signals:
    void changed();

private:
    QDateTime now() const;
    void buildReport();

    QTimeZone m_calendar;
    Clock m_now;
    QList<SavingsEntry> m_entries;
    std::optional<QString> m_reportError;
    QDateTime m_month;
    MonthlyReport m_report;
};

} // namespace velmora::app
