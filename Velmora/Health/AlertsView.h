#pragma once

#include "System/HealthAlert.h"
#include "System/HealthSeverity.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora::app {

class AlertsModel;
class AppServices;
class SymbolView;
class WatchService;

// The alerts screen: what the latest check found, each with a button to the
// screen that resolves it, "Check Now", the alerts and open-at-login
// switches, and what is watched. Rebuilt from the alerts model and the
// watch service whenever either changes; starts no check by itself. Holds
// the three without owning them; main thread only.
class AlertsView : public QWidget {
    Q_OBJECT
public:
    AlertsView(AppServices& app, AlertsModel& model, WatchService& watch, QWidget* parent = nullptr);

    // An alert card's symbol and colour for the alert's severity.
    static QString alertSymbol(HealthSeverity severity);
    static QColor alertColor(HealthSeverity severity);

    // One alert card's parts, in list order.
    struct AlertRow {
        SymbolView* symbol;
        QLabel* title;
        QLabel* body;
        QPushButton* open;
    };

    QPushButton* checkButton() const { return m_check; }
    // The card shown when nothing needs attention (hidden otherwise).
    QWidget* statusCard() const { return m_statusCard; }
    QLabel* statusText() const { return m_statusText; }
    SymbolView* statusSymbol() const { return m_statusSymbol; }
    const QList<AlertRow>& alertRows() const { return m_rows; }
    QCheckBox* enabledSwitch() const { return m_enabled; }
    QWidget* notificationsOffRow() const { return m_notificationsOff; }
    QPushButton* notificationSettingsButton() const { return m_openSettings; }
    QCheckBox* loginSwitch() const { return m_login; }
    // What the settings card says about notifications and closing the window.
    QLabel* runningNote() const { return m_runningNote; }

private:
    QWidget* statusBlock(QWidget* parent);
    QWidget* settingsBlock(QWidget* parent);
    QWidget* watchedBlock(QWidget* parent);
    void render();
    void renderAlerts();

    AppServices& m_app;
    AlertsModel& m_model;
    WatchService& m_watch;
    QPushButton* m_check = nullptr;
    QWidget* m_statusCard = nullptr;
    QLabel* m_statusText = nullptr;
    SymbolView* m_statusSymbol = nullptr;
    QVBoxLayout* m_alertColumn = nullptr;
    QList<QWidget*> m_alertCards;
    QList<AlertRow> m_rows;
    QList<HealthAlert> m_shown;
    QCheckBox* m_enabled = nullptr;
    QWidget* m_notificationsOff = nullptr;
    QPushButton* m_openSettings = nullptr;
    QCheckBox* m_login = nullptr;
    QLabel* m_runningNote = nullptr;
};

} // namespace velmora::app
