#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace velmora::app {

class WatchService;

// The banner of new files in the watched folders at the top of the Organizer
// page: the summary, one "Organize <folder>" button per folder (which runs
// `analyze` with the folder, then forgets that folder's new files) and
// "Dismiss" (forgets them all). Hidden while there are no new files. The
// watch service is not owned.
class NewFilesBanner : public QWidget {
    Q_OBJECT
public:
    using Analyze = std::function<void(const QString& folder)>;

    NewFilesBanner(WatchService& watch, Analyze analyze, QWidget* parent = nullptr);

    QString summary() const;
    // The "Organize …" buttons, in folder order.
    QList<QPushButton*> folderButtons() const { return m_buttons; }
    QPushButton* dismissButton() const { return m_dismiss; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    WatchService& m_watch;
    Analyze m_analyze;
    QLabel* m_summary;
    QList<QPushButton*> m_buttons;
    QWidget* m_buttonRow;
    QPushButton* m_dismiss;
};

} // namespace velmora::app
