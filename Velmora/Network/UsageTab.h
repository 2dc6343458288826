#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace velmora::app {

class AppTrafficListModel;
class Card;
class NetworkModel;
class RowList;
class StatTile;

// The "Apps & Usage" tab of the network screen: the current rates, the
// measure button and the applications of the last traffic sample (at most
// fifteen rows), or a prompt when there are none. Follows the model; not
// owned.
class UsageTab : public QWidget {
    Q_OBJECT
public:
    explicit UsageTab(NetworkModel& model, QWidget* parent = nullptr);

    // What the tab does each time it comes into view: a first sample when
    // there is none yet.
    void appear();

    StatTile* downloadTile() const { return m_down; }
    StatTile* uploadTile() const { return m_up; }
    QPushButton* measureButton() const { return m_measure; }
    // The card of the application rows: hidden while there are none.
    Card* listCard() const { return m_listCard; }
    AppTrafficListModel* apps() const { return m_apps; }
    RowList* appList() const { return m_list; }
    // "Measuring…" or the prompt, in place of the list.
    QLabel* emptyText() const { return m_empty; }

private:
    void refreshRates();
    void refreshApps();

    NetworkModel& m_model;
    StatTile* m_down;
    StatTile* m_up;
    QPushButton* m_measure;
    Card* m_listCard;
    AppTrafficListModel* m_apps;
    RowList* m_list;
    QLabel* m_empty;
};

} // namespace velmora::app
