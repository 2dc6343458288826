#pragma once

#include "Design/Feature.h"
#include "Design/SidebarItem.h"
#include "FullCheck/FullCheckModel.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace velmora::app {

class AppServices;
class Card;
class FittedLabel;
class SymbolView;

// Check Everything on the home screen, under the hero card: while a run is
// under way the five steps with their marks and "Cancel"; after it the
// results card, one line per tool with "Open"; nothing otherwise. It
// renders FullCheckModel and forwards the clicks; it never changes files.
// Main thread.
class FullCheckPanel : public QWidget {
    Q_OBJECT
public:
    // How a step shows in the progress card.
    enum class Mark { done, running, waiting };

    // One line of the results card.
    struct Line {
        SidebarItem item;
        QLabel* title = nullptr;
        FittedLabel* value = nullptr;
        QPushButton* open = nullptr;
        bool warn = false;
    };

    FullCheckPanel(AppServices& app, FullCheckModel& model, QWidget* parent = nullptr);

    Card* progressCard() const { return m_progressCard; }
    Card* resultsCard() const { return m_resultsCard; }
    QPushButton* cancelButton() const { return m_cancel; }
    Mark mark(FullCheckModel::Step step) const;
    QLabel* stepTitle(FullCheckModel::Step step) const;

    // The parts of the results card as last drawn; null or empty while it
    // is not shown.
    QLabel* headline() const { return m_headline; }
    QToolButton* closeButton() const { return m_close; }
    QWidget* skippedNotice() const { return m_skippedNotice; }
    QPushButton* addAllFoldersButton() const { return m_addAllFolders; }
    const QList<Line>& lines() const { return m_lines; }
    const QList<QLabel*>& problemLabels() const { return m_problems; }
    QLabel* closingCaption() const { return m_closingCaption; }

private:
    struct StepRow {
        SymbolView* symbol = nullptr;
        QWidget* busy = nullptr;
        QLabel* title = nullptr;
    };

    void buildProgress();
    void render();
    void renderProgress();
    void renderResults(const FullCheckModel::Result& result);
    void addLine(QWidget* parent, Feature feature, const QString& title, const QString& value, SidebarItem item,
                 bool warn);

    AppServices& m_app;
    FullCheckModel& m_model;
    Card* m_progressCard = nullptr;
    QPushButton* m_cancel = nullptr;
    QList<StepRow> m_steps;
    Card* m_resultsCard = nullptr;
    // The results card's content, made afresh at every redraw.
    QWidget* m_resultsContent = nullptr;
    QLabel* m_headline = nullptr;
    QToolButton* m_close = nullptr;
    QWidget* m_skippedNotice = nullptr;
    QPushButton* m_addAllFolders = nullptr;
    QList<Line> m_lines;
    QList<QLabel*> m_problems;
    QLabel* m_closingCaption = nullptr;
};

} // namespace velmora::app
