/*
 * Finds the text to show for a key, and keeps the user's choice of language. loadLanguage merges
 * the JSON fragments compiled into the program into one Table and swaps it in under a mutex; L, Lc
 * and Ln look keys up in the current table and fill in their arguments through
 * Localization::format. AppLanguages reads and stores the choice in the settings, and
 * effectiveCode turns it into the code that loadLanguage takes. Storing a choice does not touch
 * the loaded table.
 */
#include "Store/Localization.h"

#include "Platform/PlatformError.h"
#include "Platform/UserDefaults.h"
#include "Store/CountedText.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSettings>

#include <memory>
#include <optional>

namespace velmora {

namespace {

// One key's texts: `other` always; `one` only where the table gives forms.
struct Forms {
    QString other;
    std::optional<QString> one;

    // A key without a singular text falls back to `other`, so asking for the `one` form is always
    // possible.
    const QString& text(PluralForm form) const { return form == PluralForm::one && one ? *one : other; }
};

// The code travels with the texts because lookup needs it to pick the plural form; both are
// replaced together, so a reader cannot pair one language's texts with another's rule.
struct Table {
    QString code;
    QHash<QString, Forms> texts;
};

const QString kOneForm = QStringLiteral("one");
const QString kOtherForm = QStringLiteral("other");

// A fragment's value: a text for every count, or an object of plural forms.
// An object without "other" uses its "one" text for every count.
Forms formsOf(const QJsonValue& value)
{
    if (!value.isObject())
        return {value.toString(), std::nullopt};
    const QJsonObject object = value.toObject();
    const QJsonValue one = object.value(kOneForm);
    const QJsonValue other = object.value(kOtherForm);
    // With only {"one": "%@ file"}, both forms become "%@ file". With neither form given as a
    // string, the text is empty.
    Forms forms{other.isString() ? other.toString() : one.toString(), std::nullopt};
    if (one.isString())
        forms.one = one.toString();
    return forms;
}

// The fragments of one language merged, in file-name order.
QHash<QString, Forms> formsFor(const QString& code)
{
    QHash<QString, Forms> texts;
    const QDir dir(QStringLiteral(":/translations"));
    // The dot belongs to the prefix, so a code matches only its own fragments and not those of a
    // longer code that begins with the same letters.
    const QString prefix = code + u'.';
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        // Fragments are named "<code>.<area>.json" so that each area keeps its own file.
        if (!name.startsWith(prefix))
            continue;
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // A fragment that is not a JSON object yields an empty object here and adds nothing,
        // without an error. For a key found in two fragments, insert replaces both forms together,
        // so the later one wins whole.
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = object.begin(); it != object.end(); ++it)
            texts.insert(it.key(), formsOf(it.value()));
    }
    return texts;
}

// Replaced whole by loadLanguage(); readers take a shared reference.
std::shared_ptr<const Table>& tableSlot()
{
    static std::shared_ptr<const Table> table = std::make_shared<Table>(Table{QStringLiteral("en"), {}});
    return table;
}

std::mutex& tableMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The lock covers only the copy of the pointer. The caller's copy keeps its table alive even if
// loadLanguage swaps in another during the lookup.
std::shared_ptr<const Table> currentTable()
{
    std::lock_guard lock(tableMutex());
    return tableSlot();
}

// A missing key comes back unchanged, and Lc relies on that to notice a missing entry. Without a
// count the `other` form is used.
QString lookup(const QString& key, std::optional<qint64> count)
{
    const auto table = currentTable();
    const auto it = table->texts.constFind(key);
    if (it == table->texts.constEnd())
        return key;
    const PluralForm form = count ? Localization::pluralFormOf(table->code, *count) : PluralForm::other;
    return it->text(form);
}

QString localize(const QString& key, std::optional<qint64> count, std::initializer_list<LArg> args)
{
    const QString text = lookup(key, count);
    // Returning early keeps a text without arguments out of format, so a "%%" in it stays "%%".
    if (args.size() == 0)
        return text;
    QStringList values;
    values.reserve(int(args.size()));
    for (const LArg& arg : args)
        values.append(arg.text());
    return Localization::format(text, values);
}

} // namespace

QString L(const QString& key, std::initializer_list<LArg> args)
{
    return localize(key, std::nullopt, args);
}

QString L(const char* key, std::initializer_list<LArg> args)
{
    return localize(QString::fromUtf8(key), std::nullopt, args);
}

// Lc("log", "Clear") first looks for "Clear|log". Getting that same string back means the table
// has no such entry, and "Clear" is looked up instead, so the joined key is not shown to the user.
QString Lc(const char* context, const char* key)
{
    const QString plain = QString::fromUtf8(key);
    const QString placed = plain + u'|' + QString::fromUtf8(context);
    const QString text = lookup(placed, std::nullopt);
    return text == placed ? lookup(plain, std::nullopt) : text;
}

// The count only chooses the form and is not filled in by itself; to show the number, pass it in
// `args` too.
QString Ln(const QString& key, qint64 count, std::initializer_list<LArg> args)
{
    return localize(key, count, args);
}

QString Ln(const char* key, qint64 count, std::initializer_list<LArg> args)
{
    return localize(QString::fromUtf8(key), count, args);
}

namespace Localization {

namespace {
const QString kEnglish = QStringLiteral("en");
} // namespace

// Inserted arguments go straight to the output and are not scanned again, so a file name
// containing "%@" or "%%" appears as it is. With the one argument "5", "%@ of %@, 100%%" becomes
// "5 of %@, 100%".
QString format(const QString& format, const QStringList& args)
{
    QString out;
    // The 16 characters for each argument are only a guess to save reallocations; longer ones
    // still fit, as the string grows.
    out.reserve(format.size() + 16 * args.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'%' && i + 1 < format.size()) {
            const QChar d = format.at(i + 1);
            if (d == u'%') {
                out.append(u'%');
                ++i;
                continue;
            }
            if (d == u'@' && next < args.size()) {
                out.append(args.at(next++));
                ++i;
                continue;
            }
        }
        // Also reached by a "%" at the end, before any other character, or before "@" when the
        // arguments have run out; the character after it is then copied on the next turn.
        out.append(c);
    }
    return out;
}

PluralForm pluralFormOf(const QString& code, qint64 count)
{
    // Both languages of the tables have a singular for exactly one; a
    // language with more categories adds its rule here.
    (void)code;
    // 1 takes the singular; 0, 21 and -1 take `other`.
    return count == 1 ? PluralForm::one : PluralForm::other;
}

// Reads the fragments anew and leaves the loaded table alone. Keys without a singular appear with
// their `other` text, so the set of keys is the same for both forms.
QHash<QString, QString> tableFor(const QString& code, PluralForm form)
{
    QHash<QString, QString> texts;
    const QHash<QString, Forms> forms = formsFor(code);
    for (auto it = forms.begin(); it != forms.end(); ++it)
        texts.insert(it.key(), it->text(form));
    return texts;
}

QHash<QString, QString> tableFor(const QString& code)
{
    return tableFor(code, PluralForm::other);
}

QSet<QString> pluralKeysOf(const QString& code)
{
    QSet<QString> keys;
    const QHash<QString, Forms> forms = formsFor(code);
    for (auto it = forms.begin(); it != forms.end(); ++it) {
        // Set only when the entry is an object with a string under "one"; a plain text has no
        // plural forms.
        if (it->one)
            keys.insert(it.key());
    }
    return keys;
}

void loadLanguage(const QString& code)
{
    auto table = std::make_shared<Table>();
    table->code = code.isEmpty() ? kEnglish : code;
    // The English table words the keys that name another platform for this
    // one; every other language starts from it, so a key its own table lacks
    // still shows the right wording.
    table->texts = formsFor(kEnglish);
    // Has to follow the English texts, as insert overwrites equal keys. An entry is replaced with
    // all its forms, so an English singular does not survive beside a translated text.
    if (table->code != kEnglish)
        table->texts.insert(formsFor(table->code));
    // The fragments are read and merged before the lock is taken, so readers wait only for the
    // swap and do not see a half-filled table.
    std::lock_guard lock(tableMutex());
    tableSlot() = std::move(table);
}

QString loadedLanguage()
{
    return currentTable()->code;
}

} // namespace Localization

QString toRaw(AppLanguage language)
{
    switch (language) {
    case AppLanguage::system: return QStringLiteral("system");
    case AppLanguage::english: return QStringLiteral("en");
    case AppLanguage::bulgarian: return QStringLiteral("bg");
    }
    return {};
}

template <>
QList<AppLanguage> allCases<AppLanguage>()
{
    return {AppLanguage::system, AppLanguage::english, AppLanguage::bulgarian};
}

// The two languages are named in themselves and not through L, so users can find their own
// whatever language is loaded.
QString displayName(AppLanguage language)
{
    switch (language) {
    case AppLanguage::system: return L("System default");
    case AppLanguage::english: return QStringLiteral("English");
    case AppLanguage::bulgarian: return QStringLiteral("Български");
    }
    return {};
}

namespace AppLanguages {

AppLanguage current(const QSettings& defaults)
{
    const QString key = QString::fromLatin1(kInterfaceLanguagesKey);
    // The older key counts only while the new one is absent; a new key with an unusable value
    // gives `system` and does not fall back.
    const QVariant value = defaults.value(defaults.contains(key) ? key : QString::fromLatin1(kAppleLanguagesKey));
    if (!value.isValid() || (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList))
        return AppLanguage::system;
    const QVariantList list = value.toList();
    if (list.isEmpty())
        return AppLanguage::system;
    // One item that is not text makes the whole list unusable, even when the first item is a good
    // code.
    for (const QVariant& item : list) {
        if (item.typeId() != QMetaType::QString)
            return AppLanguage::system;
    }
    // Only the first entry decides, by prefix: "bg-BG" counts as Bulgarian, while a list of "de"
    // and "bg" gives `system`.
    const QString first = list.first().toString();
    if (first.startsWith(QStringLiteral("bg")))
        return AppLanguage::bulgarian;
    if (first.startsWith(QStringLiteral("en")))
        return AppLanguage::english;
    return AppLanguage::system;
}

void apply(AppLanguage language, QSettings& defaults)
{
    const QString key = QString::fromLatin1(kInterfaceLanguagesKey);
    const QString oldKey = QString::fromLatin1(kAppleLanguagesKey);
    // Both values have to be taken before the first change below, as they are what the catch block
    // puts back.
    const QVariant before = defaults.value(key);
    const QVariant oldBefore = defaults.value(oldKey);
    // Removed for each choice. For `system` this is essential: the new key goes too, and current()
    // would otherwise fall back to the old one and return an earlier choice.
    defaults.remove(oldKey);
    switch (language) {
    case AppLanguage::system: defaults.remove(key); break;
    case AppLanguage::english: defaults.setValue(key, QStringList{QStringLiteral("en")}); break;
    case AppLanguage::bulgarian: defaults.setValue(key, QStringList{QStringLiteral("bg")}); break;
    }
    try {
        UserDefaults::sync(defaults);
    } catch (const PlatformError&) {
        // The choice said to be lost must not reach the file with a later
        // write of another value: this run's copy goes back to the file's.
        const auto restore = [&defaults](const QString& name, const QVariant& value) {
            // An invalid value means the key was not set, so it is removed again instead of being
            // stored empty.
            if (value.isValid())
                defaults.setValue(name, value);
            else
                defaults.remove(name);
        };
        restore(key, before);
        restore(oldKey, oldBefore);
        throw;
    }
}

QString effectiveCode(const QSettings& defaults)
{
    switch (current(defaults)) {
    case AppLanguage::english: return QStringLiteral("en");
    case AppLanguage::bulgarian: return QStringLiteral("bg");
    case AppLanguage::system: break;
    }
    // The list is in the user's order of preference, so the first language with a table wins:
    // "de-DE", "bg-BG", "en-US" gives "bg". With no match the result is English.
    for (const QString& ui : QLocale::system().uiLanguages()) {
        if (ui.startsWith(QStringLiteral("bg")))
            return QStringLiteral("bg");
        if (ui.startsWith(QStringLiteral("en")))
            return QStringLiteral("en");
    }
    return QStringLiteral("en");
}

} // namespace AppLanguages

} // namespace velmora
