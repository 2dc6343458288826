/*
 * Shows the Bluetooth state in a status line and sorts the model's devices into a connected and a
 * paired list. refresh() updates the status on each call but rebuilds the device rows only when
 * the devices or the loaded state changed. deviceRow() makes one row widget and at the same time
 * records its texts in m_connectedRows or m_pairedRows. Those records decide which panels and
 * hints are visible, so widgets and records have to be cleared and refilled together.
 */
#include "Stats/BluetoothStatsPage.h"

#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Stats/Panel.h"
#include "Stats/StatsModel.h"
#include "Stats/StatsTexts.h"
#include "Store/Localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {

namespace {
constexpr int statusSymbol = 20;
constexpr int deviceSymbol = 22;
constexpr int batterySymbol = 16;
// The limit itself counts as low: 20 gives the amber, emptier symbol and 21 the lime, fuller one.
constexpr int lowBattery = 20;
} // namespace

BluetoothStatsPage::BluetoothStatsPage(StatsModel& model, QWidget* parent)
    : StatsPage(model, StatsModule::bluetooth, parent)
{
    Panel* status = addPanel();
    auto* row = new QHBoxLayout;
    m_symbol = new SymbolView(QStringLiteral("dot.radiowaves.left.and.right"), statusSymbol, status);
    row->addWidget(m_symbol);
    m_status = plainLabel(QString(), TextStyle::headline, status, QFont::DemiBold);
    // A long status wraps beside the button in a narrow window.
    m_status->setWordWrap(true);
    row->addWidget(m_status, 1);
    m_refresh = new QPushButton(SymbolIcon::icon(QStringLiteral("arrow.clockwise"), palette().color(QPalette::ButtonText)),
                                L("Refresh"), status);
    // The click only passes the request to the model; the handler draws nothing itself.
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_model.refreshBluetooth(); });
    row->addWidget(m_refresh);
    status->contentLayout()->addLayout(row);

    m_connected = addPanel(L("Connected"));
    m_none = secondaryText(L("No device is connected."), TextStyle::callout, m_connected);
    m_connected->contentLayout()->addWidget(m_none);
    m_connectedList = new QVBoxLayout;
    m_connectedList->setSpacing(0);
    m_connected->contentLayout()->addLayout(m_connectedList);
    m_paired = addPanel(L("Paired, not connected"));
    m_pairedList = new QVBoxLayout;
    m_pairedList->setSpacing(0);
    m_paired->contentLayout()->addLayout(m_pairedList);
    m_note = secondaryText(
        L("Battery levels appear for devices that report them, such as AirPods and Magic accessories."), TextStyle::caption,
        this);
    stack()->addWidget(m_note);
    finish();
}

// Has a side effect besides returning the widget: it appends the row's texts to the record list of
// the device's group. Call it once per device, after those lists were cleared, and add the
// returned widget to the matching layout.
QWidget* BluetoothStatsPage::deviceRow(const BluetoothDevice& device, QWidget* parent)
{
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);
    const QString symbol = StatsTexts::deviceSymbol(device);
    auto* icon = new SymbolView(symbol, deviceSymbol, row);
    icon->setTint(device.connected ? StatsPalette::bluetooth() : secondary);
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* name = plainLabel(device.name, TextStyle::body, row, QFont::Medium);
    name->setWordWrap(true);
    texts->addWidget(name);
    // A device without an address gets no second label, so its name stands alone instead of above
    // an empty line.
    if (!device.address.isEmpty()) {
        QLabel* address = plainLabel(device.address, TextStyle::caption, row);
        makeSecondary(address);
        texts->addWidget(address);
    }
    layout->addLayout(texts, 1);
    // Collects the same strings the labels receive; the battery texts follow in the loop, in the
    // order they are drawn.
    DeviceRow shown{device.name, device.address, symbol, {}};
    // A device can have several battery parts, and each adds its own symbol and text to the right
    // of the name. One with no parts runs the loop zero times and ends after its texts.
    for (const auto& [text, level] : StatsTexts::batteryParts(device)) {
        const QColor color = level <= lowBattery ? StatsPalette::amber() : StatsPalette::lime();
        auto* part = new SymbolView(level > lowBattery ? QStringLiteral("battery.75percent")
                                                       : QStringLiteral("battery.25percent"),
                                    batterySymbol, row);
        part->setTint(color);
        layout->addWidget(part);
        layout->addWidget(plainLabel(text, TextStyle::callout, row));
        shown.batteries.append(text);
    }
    (device.connected ? m_connectedRows : m_pairedRows).append(shown);
    return row;
}

void BluetoothStatsPage::refresh()
{
    const bool on = m_model.bluetoothOn();
    const bool loaded = m_model.bluetoothLoaded();
    m_symbol->setTint(on ? StatsPalette::bluetooth() : palette().color(QPalette::PlaceholderText));
    const bool adapter = m_model.bluetoothHasAdapter();
    // The order of the tests matters. Until the first load is done the adapter and power flags are
    // not consulted for the text, so the page says it is reading rather than that the adapter is
    // missing. After that a missing adapter wins over the on/off state.
    m_status->setText(!loaded   ? L("Reading Bluetooth devices…")
                      : !adapter ? L("This computer has no Bluetooth adapter")
                      : on       ? L("Bluetooth is on")
                                 : L("Bluetooth is off"));
    // Without an adapter there is nothing to connect: only the status stays.
    m_connected->setVisible(!loaded || adapter);
    m_note->setVisible(!loaded || adapter);

    const QList<BluetoothDevice>& devices = m_model.bluetoothDevices();
    // The last condition matters on the first call: an empty device list and loaded == false
    // already equal the initial members, yet the code below must run once to set the visibility of
    // the hint and the paired panel. With no rows a rebuild is cheap, so it simply runs each time.
    if (devices == m_shown && loaded == m_loadedShown && !m_rowWidgets.isEmpty())
        return;
    m_shown = devices;
    m_loadedShown = loaded;
    // Deleting a widget also takes it out of its layout and parent, so the list layouts need no
    // clearing of their own. The pointers are dropped right after, before new rows are appended.
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    m_connectedRows.clear();
    m_pairedRows.clear();
    for (const BluetoothDevice& device : devices) {
        // The parent panel and the layout on the next line must be chosen by the same flag,
        // because each layout belongs to its own panel.
        QWidget* row = deviceRow(device, device.connected ? m_connected : m_paired);
        (device.connected ? m_connectedList : m_pairedList)->addWidget(row);
        m_rowWidgets.append(row);
    }
    // Has to follow the loop, since deviceRow() fills the two record lists tested here. With none
    // connected the panel stays and shows the hint, while an empty paired panel disappears whole.
    m_none->setVisible(m_connectedRows.isEmpty());
    m_paired->setVisible(!m_pairedRows.isEmpty());
}

QString BluetoothStatsPage::statusText() const
{
    return m_status->text();
}

bool BluetoothStatsPage::showsNoneConnected() const
{
    // Tests the label's own flag, so it can be true while the panel around it is hidden.
    return !m_none->isHidden();
}

bool BluetoothStatsPage::showsConnected() const
{
    return !m_connected->isHidden();
}

bool BluetoothStatsPage::showsPaired() const
{
    return !m_paired->isHidden();
}

} // namespace velmora::app
