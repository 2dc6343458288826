#pragma once

#include "System/GPUSample.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// Graphics load from the drm cards under `root`. Only amdgpu publishes an
// unprivileged load (gpu_busy_percent); i915 and NVIDIA give none, so they
// give no sample. Stateless apart from a cache of pci.ids names; safe from
// any thread.
namespace GPUMonitor {

inline constexpr auto pciIdsPath = "/usr/share/misc/pci.ids";

// One sample per card that reports a load, in card order.
QList<GPUSample> sample(const QString& root = QStringLiteral("/"));

// The device name pci.ids gives for a vendor and device (four lower-case
// hexadecimal digits each); absent when not listed.
std::optional<QString> pciDeviceName(const QByteArray& pciIds, const QByteArray& vendor, const QByteArray& device);

} // namespace GPUMonitor

} // namespace velmora
