#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace velmora::app {

class DiskCard;
class DiskHealthModel;
class EmptyStateView;

// The disk health screen: a card per disk with "What is SMART?" below
// them, "Reading disk health…" on the first read, or the empty state.
// Rebuilt from the model whenever it changes; the model is not owned.
class DiskHealthView : public QWidget {
    Q_OBJECT
public:
    explicit DiskHealthView(DiskHealthModel& model, QWidget* parent = nullptr);

    // The screen over the application's disk health model; starts a read
    // when nothing has been read yet.
    static DiskHealthView* create(DiskHealthModel& model, QWidget* parent = nullptr);

    QPushButton* refreshButton() const { return m_refresh; }
    const QList<DiskCard*>& cards() const { return m_cards; }
    // Which of the three contents is on show.
    enum class Content { disks, loading, empty };
    Content content() const;
    QToolButton* smartToggle() const { return m_smartToggle; }
    QLabel* smartText() const { return m_smartText; }
    EmptyStateView* emptyState() const { return m_empty; }

private:
    void refresh();

    DiskHealthModel& m_model;
    QPushButton* m_refresh;
    QStackedWidget* m_stack;
    QVBoxLayout* m_cardColumn;
    QList<DiskCard*> m_cards;
    QToolButton* m_smartToggle;
    QLabel* m_smartText;
    EmptyStateView* m_empty;
};

} // namespace velmora::app
