#pragma once

#include <QString>

namespace velmora {

// The SMART verdict of a whole disk: "Verified", "Failing" or "Not
// Supported". Implementations are safe from any thread and never throw.
class SmartStatusSource {
public:
    virtual ~SmartStatusSource() = default;
    virtual QString status(const QString& blockName) const = 0;
};

// Asks UDisks2 on a D-Bus bus (the system bus unless an address is given) for
// the ATA SMART state of the drive behind a block device; "Not Supported"
// for drives without ATA SMART or when udisksd does not answer within
// `timeoutMs`. Needs no privilege.
class UDisksSmartStatus : public SmartStatusSource {
public:
    static constexpr int timeoutMs = 5000;

    // An empty address means the system bus.
    explicit UDisksSmartStatus(QString busAddress = {});
    QString status(const QString& blockName) const override;

private:
    QString m_busAddress;
};

} // namespace velmora
