/*
 * Turns a ledger load, which may throw, into a value holding either entries or an error.
 */
#include "AppModel/LedgerRead.h"

#include "Store/DiagnosticsLog.h"
#include "Store/FailureReason.h"
#include "Store/Localization.h"
#include "Store/SavingsLedger.h"

#include <exception>

namespace velmora::app {

LedgerRead readLedger(const SavingsLedger& ledger, DiagnosticsLog& log)
{
    try {
        return {ledger.load(), std::nullopt};
    } catch (const std::exception& error) {
        // One description serves both the English log line and the localized message, so the two
        // can be matched.
        const QString description = failureDescription(error);
        log.error(QStringLiteral("savings"), QStringLiteral("Could not read the monthly report: ") + description);
        return {std::nullopt, L("The monthly report could not be read: %@", {description})};
    }
}

} // namespace velmora::app
