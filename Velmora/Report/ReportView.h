#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace velmora::app {

class AppServices;
class Card;
class ReportModel;
class StatTile;

// The monthly report screen: the month picker, the summary of the chosen
// month, its tiles, the breakdown by source and the note. Rebuilt from the
// model whenever it changes. The model is not owned.
class ReportView : public QWidget {
    Q_OBJECT
public:
    explicit ReportView(ReportModel& model, QWidget* parent = nullptr);

    // The screen with a model of its own over the application's savings
    // ledger, read now and again after every recorded saving.
    static ReportView* create(AppServices& app, QWidget* parent = nullptr);

    QComboBox* monthPicker() const { return m_picker; }
    QLabel* summaryTitle() const { return m_summaryTitle; }
    QLabel* summaryLine() const { return m_summaryLine; }
    StatTile* itemsTile() const { return m_itemsTile; }
    StatTile* allTimeTile() const { return m_allTimeTile; }
    // The error card and the breakdown card; absent while not shown.
    Card* errorCard() const { return m_errorCard; }
    Card* breakdownCard() const { return m_breakdownCard; }

private:
    void refresh();
    void showMonths();
    void showError();
    void showBreakdown();

    ReportModel& m_model;
    QVBoxLayout* m_column;
    Card* m_errorCard = nullptr;
    QComboBox* m_picker;
    QLabel* m_summaryTitle;
    QLabel* m_summaryLine;
    StatTile* m_itemsTile;
    StatTile* m_allTimeTile;
    Card* m_breakdownCard = nullptr;
    QLabel* m_note;
};

} // namespace velmora::app
