#pragma once

#include "Stats/StatsPage.h"
#include "System/BluetoothDevice.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora::app {

class Panel;
class SymbolView;

// The Bluetooth page: whether Bluetooth is on with a "Refresh" that reads
// the devices at once, the connected devices and, apart, the paired ones,
// each with its icon, address and battery parts. Names and addresses are
// shown as plain text.
class BluetoothStatsPage : public StatsPage {
    Q_OBJECT
public:
    explicit BluetoothStatsPage(StatsModel& model, QWidget* parent = nullptr);

    // What is shown, for tests.
    QString statusText() const;
    // Per device row: name, address, symbol and the battery texts.
    struct DeviceRow {
        QString name, address, symbol;
        QStringList batteries;
        bool operator==(const DeviceRow&) const = default;
    };
    QList<DeviceRow> connectedRows() const { return m_connectedRows; }
    QList<DeviceRow> pairedRows() const { return m_pairedRows; }
    bool showsNoneConnected() const;
    bool showsPaired() const;
    bool showsConnected() const;
    QPushButton* refreshButton() const { return m_refresh; }

protected:
    void refresh() override;

private:
    QWidget* deviceRow(const BluetoothDevice& device, QWidget* parent);

    SymbolView* m_symbol;
    QLabel* m_status;
    QPushButton* m_refresh;
    Panel* m_connected;
    QLabel* m_none;
    QVBoxLayout* m_connectedList;
    Panel* m_paired;
    QVBoxLayout* m_pairedList;
    QLabel* m_note;
    QList<QWidget*> m_rowWidgets;
    QList<BluetoothDevice> m_shown;
    bool m_loadedShown = false;
    QList<DeviceRow> m_connectedRows;
    QList<DeviceRow> m_pairedRows;
};

} // namespace velmora::app
