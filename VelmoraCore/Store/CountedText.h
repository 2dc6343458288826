#pragma once

#include "Store/Localization.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <initializer_list>

namespace velmora {

// Counted texts ("%@ file(s)"). A translation table may give such a key as
// plural forms, an object {"one": "%@ файл", "other": "%@ файла"}, instead
// of one text; the English table does the same so that English reads
// "1 file" and "2 files". Ln() chooses the form that `count` takes in the
// loaded language and then fills the placeholders exactly as L() does;
// `count` only chooses. A key given as one text serves every count, and L()
// on a key given as forms shows its "other" form. The tables are those of
// Localization; safe from any thread once they are loaded.
QString Ln(const QString& key, qint64 count, std::initializer_list<LArg> args = {});
QString Ln(const char* key, qint64 count, std::initializer_list<LArg> args = {});

// The plural categories a table may give a key in.
enum class PluralForm { one, other };

namespace Localization {

// The category of `count` in the language `code`: English and Bulgarian
// have `one` for exactly 1 and `other` for every other count.
PluralForm pluralFormOf(const QString& code, qint64 count);

// tableFor(code) as one form shows: a key given as forms shows `form` (its
// "other" text where it lacks that form); a plain text stands for each form.
QHash<QString, QString> tableFor(const QString& code, PluralForm form);

// The keys that `code`'s own fragments give as plural forms.
QSet<QString> pluralKeysOf(const QString& code);

} // namespace Localization

} // namespace velmora
