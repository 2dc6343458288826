#pragma once

#include "Store/EnumText.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>

class QSettings;

namespace velmora {

// One argument of L(): every argument is turned into its plain text form
// (integers as decimal digits without grouping).
class LArg {
public:
    LArg(const QString& text) : m_text(text) {}
    LArg(const char* text) : m_text(QString::fromUtf8(text)) {}
    LArg(QStringView text) : m_text(text.toString()) {}
    LArg(int value) : m_text(QString::number(value)) {}
    LArg(long value) : m_text(QString::number(value)) {}
    LArg(long long value) : m_text(QString::number(value)) {}
    LArg(unsigned value) : m_text(QString::number(value)) {}
    LArg(unsigned long value) : m_text(QString::number(value)) {}
    LArg(unsigned long long value) : m_text(QString::number(value)) {}
    LArg(double value) : m_text(QString::number(value)) {}

    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// The localisation function: `key` is the English text as the code writes it;
// the loaded table gives the text shown, and a key the table lacks is shown
// as it is. Each "%@" is filled with the next argument in one pass, "%%"
// becomes "%" only when there are arguments. Safe from any thread once the
// table is set.
QString L(const QString& key, std::initializer_list<LArg> args = {});
QString L(const char* key, std::initializer_list<LArg> args = {});

// L() for a key that a language words differently by where it stands (the
// clean-up groups' "Clear" only unticks, the log's "Clear" empties the log):
// the table's entry "key|context" where it has one, else the key's own.
QString Lc(const char* context, const char* key);

namespace Localization {

// Fills "%@" placeholders in order, in one pass over `format`; placeholders
// beyond the arguments are left as written.
QString format(const QString& format, const QStringList& args);

// Builds the table for a language code ("bg", "en"; empty means "en") from
// the fragments compiled into the binary. The English fragments (en.*.json)
// come first for every language: they give this system's wording for keys
// written for another platform (the Mac, Finder, the menu bar). For any
// other code its own fragments (for "bg", bg.*.json) are laid over them, so
// a key it translates shows its translation, a key only the English table
// words shows the English wording, and any other key shows itself. An
// unknown code thus shows English. Called once at start-up, before other
// threads run; tests may call it between tests.
void loadLanguage(const QString& code);

// The language code the tables were loaded for ("en" when none).
QString loadedLanguage();

// The texts of one language's own fragments (":/translations/<code>.*.json",
// in file-name order, a later fragment's key replacing an earlier one's),
// without the English table beneath them.
QHash<QString, QString> tableFor(const QString& code);

} // namespace Localization

// The interface language the user chose; takes effect at the next start.
enum class AppLanguage { system, english, bulgarian };

QString toRaw(AppLanguage language);
template <>
QList<AppLanguage> allCases<AppLanguage>();
QString displayName(AppLanguage language);

namespace AppLanguages {

// Key of the language override in the application's own settings.
inline constexpr auto kInterfaceLanguagesKey = "InterfaceLanguages";
// The key earlier versions wrote: read while the new one is absent, removed
// by the next apply().
inline constexpr auto kAppleLanguagesKey = "AppleLanguages";

// The stored choice; `system` unless the first stored code starts with bg or en.
AppLanguage current(const QSettings& defaults);
// Stores the choice and writes the defaults file at once (UserDefaults::sync).
// Throws PlatformError when it could not be written; the stored choice, and
// this run's copy of it in `defaults`, then stay as they were.
void apply(AppLanguage language, QSettings& defaults);

// The language code to load tables for at start-up: the stored choice, or the
// system's UI languages when it is `system`.
QString effectiveCode(const QSettings& defaults);

} // namespace AppLanguages

} // namespace velmora
