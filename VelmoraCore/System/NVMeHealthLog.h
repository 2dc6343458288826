#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmora {

// One reading of an NVMe drive's SMART / Health Information log page (log
// 02h): wear, spare, temperature, data moved and error counts. A plain value.
struct NVMeHealthLog {
    // Bits of `criticalWarning` the assessment acts on.
    static constexpr quint8 spareBelowThresholdBit = 0x01;
    static constexpr quint8 temperatureBit = 0x02;
    static constexpr quint8 reliabilityDegradedBit = 0x04;
    static constexpr quint8 readOnlyBit = 0x08;
    // Bytes of the log page.
    static constexpr qsizetype pageSize = 512;
    // One data unit is 1,000 blocks of 512 bytes.
    static constexpr double bytesPerDataUnit = 512'000.0;

    quint8 criticalWarning = 0;
    int temperatureCelsius = 0;
    int availableSpare = 0;
    int availableSpareThreshold = 0;
    int percentageUsed = 0;
    double bytesRead = 0;
    double bytesWritten = 0;
    quint64 powerCycles = 0;
    quint64 powerOnHours = 0;
    quint64 unsafeShutdowns = 0;
    quint64 mediaErrors = 0;
    quint64 errorLogEntries = 0;
    quint32 warningTemperatureMinutes = 0;
    quint32 criticalTemperatureMinutes = 0;

    // The record of the first 512 bytes of a log page; absent for fewer.
    // Every bit pattern gives a record; 128-bit counters keep their low 64
    // bits and a stored temperature of 0 reads as 0 °C.
    static std::optional<NVMeHealthLog> fromBytes(const QByteArray& bytes);

    QJsonObject toJson() const;
    // Throws DecodingError when a key is missing or of the wrong kind.
    static NVMeHealthLog fromJson(const QJsonValue& value, const QString& codingPath = {});

    bool operator==(const NVMeHealthLog&) const = default;
};

} // namespace velmora
