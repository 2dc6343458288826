#pragma once

#include "Store/SavingsEntry.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {
class DiagnosticsLog;
class SavingsLedger;
} // namespace velmora

namespace velmora::app {

// One read of the ledger, as every screen of the savings does it: the
// entries, or, when the read failed, "The monthly report could not be
// read: %@" (also logged, category "savings") and no entries.
struct LedgerRead {
    std::optional<QList<SavingsEntry>> entries;
    std::optional<QString> error;
};
LedgerRead readLedger(const SavingsLedger& ledger, DiagnosticsLog& log);

} // namespace velmora::app
