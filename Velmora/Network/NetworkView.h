#pragma once

#include <QWidget>

class QLabel;
class QStackedWidget;
class QTabBar;

namespace velmora::app {

class ConnectionsTab;
class DoctorTab;
class NetworkModel;
class SpeedTestTab;
class UsageTab;

// The network tool's screen: the page header with the live rates of the
// whole machine, a row of four tabs and the chosen tab's content in a
// scrolling column. It does no work of its own: it shows the model's
// fields, and its buttons call the model. The live rates run while the
// screen is shown. The model is not owned.
class NetworkView : public QWidget {
    Q_OBJECT
public:
    enum class Tab { doctor, speed, connections, usage };

    static constexpr int maximumColumnWidth = 900;
    static constexpr int columnMargin = 24;
    static constexpr int columnSpacing = 16;

    explicit NetworkView(NetworkModel& model, QWidget* parent = nullptr);

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);

    QTabBar* tabBar() const { return m_tabBar; }
    QLabel* downRateLabel() const { return m_downRate; }
    QLabel* upRateLabel() const { return m_upRate; }
    DoctorTab* doctorTab() const { return m_doctor; }
    SpeedTestTab* speedTestTab() const { return m_speed; }
    ConnectionsTab* connectionsTab() const { return m_connections; }
    UsageTab* usageTab() const { return m_usage; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* rate(const QString& symbol, QLabel*& label, const QColor& color);
    void refreshRates();

    NetworkModel& m_model;
    Tab m_tab = Tab::doctor;
    QLabel* m_downRate = nullptr;
    QLabel* m_upRate = nullptr;
    QTabBar* m_tabBar;
    QStackedWidget* m_pages;
    DoctorTab* m_doctor;
    SpeedTestTab* m_speed;
    ConnectionsTab* m_connections;
    UsageTab* m_usage;
};

} // namespace velmora::app
