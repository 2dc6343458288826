#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora::app {

class Card;
class DoctorRow;
class NetworkModel;
class SymbolView;

// The "Diagnose" tab of the network screen: the introduction with the run
// button, the verdict of the last run, and the finished checks with a
// "Checking…" row while the run goes on. Follows the model; not owned.
class DoctorTab : public QWidget {
    Q_OBJECT
public:
    explicit DoctorTab(NetworkModel& model, QWidget* parent = nullptr);

    QPushButton* runButton() const { return m_run; }
    // The verdict line: hidden until a report is there.
    QWidget* verdict() const { return m_verdict; }
    SymbolView* verdictSymbol() const { return m_verdictSymbol; }
    QLabel* verdictText() const { return m_verdictText; }
    // The card of the checks: hidden while there are none.
    Card* checksCard() const { return m_checks; }
    const QList<DoctorRow*>& rows() const { return m_rows; }
    QWidget* progressRow() const { return m_progress; }

private:
    void refresh();

    NetworkModel& m_model;
    QPushButton* m_run;
    QWidget* m_verdict;
    SymbolView* m_verdictSymbol;
    QLabel* m_verdictText;
    Card* m_checks;
    QVBoxLayout* m_rowColumn;
    QList<DoctorRow*> m_rows;
    QList<QWidget*> m_dividers;
    QWidget* m_progress;
};

} // namespace velmora::app
