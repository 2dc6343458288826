#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace velmora::app {

class Card;
class InterfaceListModel;
class NetworkModel;
class RowList;

// The "Connections" tab of the network screen: the Wi-Fi link, the router
// and DNS servers, and every network interface, from the model's last
// snapshot; a spinner until there is one. Follows the model; not owned.
class ConnectionsTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardPadding = 16;
    static constexpr int valueSpacing = 24;

    explicit ConnectionsTab(NetworkModel& model, QWidget* parent = nullptr);

    // A titled value: the title in caption size over the value, selectable,
    // in `color`.
    static QWidget* info(const QString& title, const QString& value, const QColor& color, QWidget* parent);

    // Whether the spinner shows (no snapshot yet).
    bool isWaiting() const;
    // The Wi-Fi card: absent without a Wi-Fi link.
    Card* wifiCard() const { return m_wifi; }
    Card* routerCard() const { return m_router; }
    InterfaceListModel* interfaces() const { return m_interfaces; }
    RowList* interfaceList() const { return m_list; }

private:
    void refresh();

    NetworkModel& m_model;
    QStackedWidget* m_stack;
    QVBoxLayout* m_cardSlot;
    Card* m_wifi = nullptr;
    Card* m_router = nullptr;
    InterfaceListModel* m_interfaces;
    RowList* m_list;
};

} // namespace velmora::app
