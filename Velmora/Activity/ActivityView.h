#pragma once

#include <QUuid>
#include <QWidget>

#include <optional>

class QStackedWidget;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace velmora::app {

class ActivityLogModel;
class AppModel;
class EmptyStateView;
class NoticeBanner;

// The activity log screen: the records of the model in a table, newest
// first, or the "No Activity Yet" placeholder; the message of a failed load
// above them until it is dismissed. The model is not owned.
class ActivityView : public QWidget {
    Q_OBJECT
public:
    explicit ActivityView(ActivityLogModel& model, QWidget* parent = nullptr);

    // The screen with a model of its own over the application's database,
    // loaded now and again whenever the activity version changes.
    static ActivityView* create(AppModel& app, QWidget* parent = nullptr);

    QTableView* table() const { return m_table; }
    EmptyStateView* placeholder() const { return m_placeholder; }
    // The banner of a failed load; absent while there is none.
    NoticeBanner* errorBanner() const { return m_banner; }
    QToolButton* reloadButton() const { return m_reload; }
    bool showsTable() const;

private:
    void showRecords();
    void showError();

    ActivityLogModel& m_model;
    QVBoxLayout* m_column;
    NoticeBanner* m_banner = nullptr;
    QStackedWidget* m_stack;
    QTableView* m_table;
    EmptyStateView* m_placeholder;
    QToolButton* m_reload;
    std::optional<QUuid> m_selectedID;
};

} // namespace velmora::app
