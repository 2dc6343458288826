#pragma once

#include "Store/EnumText.h"

#include <QString>

namespace velmora {

// The one category a scanned message falls into. The declared order is the
// order of the category sections on the clean-up page.
enum class MailCategory {
    newsletters,
    social,
    orders,
    notifications,
    personal,
};

// The stored form and `id`: the case name.
QString toRaw(MailCategory category);
template <>
QList<MailCategory> allCases<MailCategory>();

// The section heading, through L.
QString title(MailCategory category);
// The symbol name of the section.
QString symbol(MailCategory category);

} // namespace velmora
