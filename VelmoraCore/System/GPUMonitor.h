#pragma once

#include "System/GPUSample.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace velmora {

// One graphics device the kernel lists under /sys/class/drm.
struct GPUDevice {
    QString card;             // "card0"
    QString name;             // from pci.ids, else the driver's name
    bool reportsLoad = false; // its driver publishes a load that needs no rights

    bool operator==(const GPUDevice&) const = default;
};

// Graphics devices and their load, from the drm cards under `root`. amdgpu
// publishes its load (gpu_busy_percent); i915 and xe publish how long the
// graphics engine slept (RC6 / idle residency), so their load is the rest of
// the time between two samples. Every one of these files is readable without
// rights. NVIDIA's and virtual devices publish none: they are listed without
// a load. The devices are read once, when the monitor is made; the previous
// residencies are kept under a lock, so sample() may run on any thread. The
// statistics model's reading source owns one.
class GPUMonitor {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr auto pciIdsPath = "/usr/share/misc/pci.ids";

    explicit GPUMonitor(QString root = QStringLiteral("/"));
    GPUMonitor(const GPUMonitor&) = delete;
    GPUMonitor& operator=(const GPUMonitor&) = delete;

    // The graphics devices, in card order; empty on a machine without one.
    const QList<GPUDevice>& devices() const { return m_devices; }

    // One sample per device whose load is known now, in card order. An
    // Intel device gives its first sample on the second call.
    QList<GPUSample> sample();
    QList<GPUSample> sample(Clock::time_point now);

    // The device of `devices` a page of one graphics processor follows, from
    // the first reading to the last: the first in card order that reports
    // its load, else the first; absent without a device.
    static std::optional<GPUDevice> shownDevice(const QList<GPUDevice>& devices);
    // The sample of this monitor's shown device among `samples`; absent while
    // it has none (an Intel device's first call), never another device's.
    std::optional<GPUSample> shownSample(const QList<GPUSample>& samples) const;

    // The device name pci.ids gives for a vendor and device (four lower-case
    // hexadecimal digits each); absent when not listed.
    static std::optional<QString> pciDeviceName(const QByteArray& pciIds, const QByteArray& vendor,
                                                const QByteArray& device);

private:
    struct Idle {
        Clock::time_point time;
        qint64 milliseconds = 0;
    };
    QString deviceFolder(const GPUDevice& device) const;
    // The first readable idle-residency file of the card; empty when none.
    QString idleFile(const QString& card) const;

    const QString m_root;
    QList<GPUDevice> m_devices;
    QHash<QString, QString> m_idleFiles; // card to its residency file; fixed after construction

    std::mutex m_lock; // guards m_previous
    QHash<QString, Idle> m_previous;
};

} // namespace velmora
