/*
 * Supplies the raw number of a check's status and the list of statuses in rising raw order.
 */
#include "Network/DoctorCheck.h"

namespace velmora {

int toRaw(DoctorCheck::Status status)
{
    return static_cast<int>(status);
}

template <>
QList<DoctorCheck::Status> allCases<DoctorCheck::Status>()
{
    using S = DoctorCheck::Status;
    return {S::pass, S::warning, S::fail, S::skipped};
}

} // namespace velmora
