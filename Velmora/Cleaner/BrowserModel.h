#pragma once

#include "AppModel/TaskPool.h"
#include "Cleaning/BrowserCleaner.h"
#include "Cleaning/BrowserReport.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <stop_token>

namespace velmora::app {

class AppServices;

// The Clean Browsers screen's state: the last report, the ids of the items
// the user chose, and the banners' texts. Scans and removals run the cleaner
// on the thread pool; one at a time (`isBusy`), a call while busy is
// ignored. After a removal it records the freed space and one activity
// record, then scans again. Made once by ToolModels::browsers() and kept for
// the run. Main thread only.
class BrowserModel : public QObject {
    Q_OBJECT
public:
    static inline const QString toolID = QStringLiteral("browsers_trash");
    static inline const QString logCategory = QStringLiteral("browsers");

    // The cleaner of the user's home folder, the system Trash and the system's running check.
    explicit BrowserModel(AppServices& app, QObject* parent = nullptr);
    BrowserModel(AppServices& app, BrowserCleaner cleaner, QObject* parent = nullptr);
    // Stops a running scan and waits for the background work.
    ~BrowserModel() override;

    const std::optional<BrowserReport>& report() const { return m_report; }
    bool isBusy() const { return m_isBusy; }
    const QSet<QString>& selected() const { return m_selected; }
    void setChosen(const QString& itemID, bool chosen);
    const std::optional<QString>& message() const { return m_message; }
    void setMessage(std::optional<QString> message);
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<QString> message);

    // The home folder is inside the authorised folders (outside the excluded areas).
    bool isAllowed() const;
    // The chosen items of browsers that are not running, in report order.
    QList<BrowserDataItem> selectedItems() const;
    qint64 selectedBytes() const;
    // Some chosen item is not a cache.
    bool selectionHasPersonalData() const;

    // Starts a scan unless busy or not allowed; clears the error banner.
    void scan();
    // Moves the chosen items to the Trash unless busy or nothing is chosen.
    void clean();
    // The latest scan; finishes once its result is published.
    QFuture<void> work() const { return m_work; }

signals:
    void changed();

private:
    struct ScanResult {
        std::optional<BrowserReport> report;
        bool cancelled = false;
        QString error;
    };

    void startScan(bool clearError);
    void publish(const ScanResult& result);
    void finishRemoval(const QList<BrowserDataItem>& items, const QList<OrganizerItemOutcome>& outcomes,
                       const QDateTime& startedAt);
    void setBusy(bool busy);

    AppServices& m_app;
    BrowserCleaner m_cleaner;
    std::optional<BrowserReport> m_report;
    bool m_isBusy = false;
    QSet<QString> m_selected;
    std::optional<QString> m_message;
    std::optional<QString> m_errorMessage;
    QFuture<void> m_work;
    std::stop_source m_stop;
    // Scans and removals; stopped and waited for on destruction.
    TaskPool m_pool;
};

} // namespace velmora::app
