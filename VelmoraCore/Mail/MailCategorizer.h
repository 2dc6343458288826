#pragma once

#include "Mail/MIME.h"
#include "Mail/MailCategory.h"

#include <QLatin1String>
#include <QString>

#include <array>

namespace velmora::MailCategorizer {

// Whole mail domains of social networks, community sites and messengers; a
// sender's domain matches when it equals an entry or ends in "." + entry.
extern const std::array<QLatin1String, 19> socialDomains;
// Order, receipt, delivery and bill words, found anywhere in the subject.
extern const std::array<QString, 22> orderWords;
// Fragments of shop, payment, travel, food delivery, courier and bank domains,
// found anywhere in the sender's domain.
extern const std::array<QLatin1String, 25> shopDomains;
// Local parts of machine senders; an entry matches alone or followed by "-",
// "." or "+" and more.
extern const std::array<QLatin1String, 21> automatedLocalParts;

// The category of one message from its sender, decoded subject and the
// header dictionary of MIME::headers. Pure and safe from any thread; rules
// are tried in a fixed order and the first that decides wins.
MailCategory categorize(const MIME::Address& from, const QString& subject, const MIME::HeaderMap& headers);

// Whether the message came through a mailing list or a bulk sender.
bool isBulk(const MIME::HeaderMap& headers);

} // namespace velmora::MailCategorizer
