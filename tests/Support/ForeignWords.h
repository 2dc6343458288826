#pragma once

#include <QString>
#include <QStringList>

namespace velmora::test {

// The Latin-letter words of a Bulgarian text that are neither names nor
// units. Paths, file names, addresses and placeholders ("~/.cache",
// "Thumbs.db", "{year}") are not words; nor is a token starting with a digit
// ("4K", "5GHz"). Each text of `given` (a server's reply, a fixture's device
// or program name) is taken out of `text` first.
QStringList englishWordsIn(const QString& text, const QStringList& given = {});

} // namespace velmora::test
