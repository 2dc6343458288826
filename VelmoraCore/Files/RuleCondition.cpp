/*
 * Evaluates a single test of a sorting rule against a scanned file, describes it to the user, and
 * stores it as JSON. The factories are the way in: each sets the kind and the one payload that
 * belongs to it, and fromJson builds its result through them too. matches, summary, toJson and
 * qHash then switch on the kind and read only that payload. The raw names from toRaw serve as JSON
 * keys, and allCases lists the kinds that reading looks for, so both must keep step with the enum.
 */
#include "Files/RuleCondition.h"

#include "Files/ScannedFile.h"
#include "Store/CountedText.h"
#include "Store/JsonCoding.h"
#include "Store/Localization.h"
#include "Store/InterfaceLocale.h"

#include <QHashFunctions>
#include <QLocale>

namespace velmora {

namespace {

const QString kPayloadKey = QStringLiteral("_0");

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Decomposes, drops the combining marks and case-folds, so that "Résumé"
// and "RESUME" compare equal. Both sides of a search go through this.
QString foldedForSearch(const QString& text)
{
    // Decomposition has to come first: it splits "é" into "e" and a separate combining accent,
    // which the loop can then drop. In the composed form the accent would be part of the letter
    // and survive.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    }
    return out.toCaseFolded();
}

// An extension entry as typed (" .PDF ") made comparable ("pdf").
QString comparableExtension(const QString& entry)
{
    // Only the two ends are cleaned; a dot or space inside the entry stays.
    qsizetype begin = 0;
    qsizetype end = entry.size();
    while (begin < end && (entry.at(begin) == u'.' || entry.at(begin) == u' '))
        ++begin;
    while (end > begin && (entry.at(end - 1) == u'.' || entry.at(end - 1) == u' '))
        --end;
    return entry.mid(begin, end - begin).toLower();
}

bool nameMatches(const QString& text, const ScannedFile& file)
{
    const QString needle = trimmingSpacesAndTabs(text);
    // Every string contains the empty one, so a blank text would otherwise match every file.
    if (needle.isEmpty())
        return false;
    // The name includes its extension, so the text "pdf" also finds "scan.pdf".
    return foldedForSearch(file.name()).contains(foldedForSearch(needle));
}

bool extensionMatches(const QStringList& entries, const ScannedFile& file)
{
    const QString extension = pathExtension(file.name()).toLower();
    for (const QString& entry : entries) {
        if (comparableExtension(entry) == extension)
            return true;
    }
    return false;
}

bool isOlderThan(qint64 days, const ScannedFile& file, const QDateTime& now)
{
    // The modification date leads here and the creation date only stands in for it, the reverse of
    // the order used for destination templates. With neither date the age is unknown and the file
    // does not match.
    std::optional<QDateTime> reference = file.modified();
    if (!reference)
        reference = file.created();
    if (!reference)
        return false;
    // A date in the future gives a negative age, and msecsTo gives 0 for an invalid date, so
    // neither counts as older for a day count of zero or more.
    const double ageSeconds = double(reference->msecsTo(now)) / 1000.0;
    // In floating point: a day count near the limits of 64 bits must not overflow.
    return ageSeconds > double(days) * RuleCondition::kSecondsPerDay;
}

} // namespace

// In a text of nothing but blanks the first loop runs up to the end, the second has nothing left
// to do, and the result is empty.
QString trimmingSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text.at(begin)))
        ++begin;
    while (end > begin && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Like the other factories, fills in just its own payload and leaves the rest at their defaults.
// The defaulted operator== compares all members, so a stray value in an unused one would make
// equal conditions differ.
RuleCondition RuleCondition::nameContains(QString text)
{
    RuleCondition condition(Kind::nameContains);
    condition.m_text = std::move(text);
    return condition;
}

RuleCondition RuleCondition::extensionIs(QStringList extensions)
{
    RuleCondition condition(Kind::extensionIs);
    condition.m_extensions = std::move(extensions);
    return condition;
}

RuleCondition RuleCondition::categoryIs(FileCategory category)
{
    RuleCondition condition(Kind::categoryIs);
    condition.m_category = category;
    return condition;
}

RuleCondition RuleCondition::olderThanDays(qint64 days)
{
    RuleCondition condition(Kind::olderThanDays);
    condition.m_days = days;
    return condition;
}

RuleCondition RuleCondition::largerThanMB(double megabytes)
{
    RuleCondition condition(Kind::largerThanMB);
    condition.m_megabytes = megabytes;
    return condition;
}

bool RuleCondition::matches(const ScannedFile& file, const QDateTime& now) const
{
    switch (kind()) {
    case Kind::nameContains: return nameMatches(text(), file);
    case Kind::extensionIs: return extensionMatches(extensions(), file);
    case Kind::categoryIs: return file.category == category();
    case Kind::olderThanDays: return isOlderThan(days(), file, now);
    // The limit itself does not match: with 2.5 MB a file of 2,500,000 bytes stays out and one of
    // 2,500,001 is in.
    case Kind::largerThanMB: return double(file.sizeBytes) > megabytes() * kBytesPerMegabyte;
    }
    return false;
}

QString RuleCondition::summary() const
{
    switch (kind()) {
    case Kind::nameContains: return L("name contains “%@”", {text()});
    case Kind::extensionIs: {
        QStringList dotted;
        // Shows the entries as they were entered, without the clean-up that matching applies:
        // "PDF" appears as ".PDF".
        for (const QString& entry : extensions())
            dotted.append(u'.' + entry);
        return L("extension is ") + dotted.join(QStringLiteral(", "));
    }
    case Kind::categoryIs: return L("type is %@", {FileCategories::label(category())});
    case Kind::olderThanDays: return Ln("older than %@ days", days(), {days()});
    case Kind::largerThanMB:
        // The locale's own number format, thousands grouped ("2,500").
        return L("larger than %@ MB", {interfaceLocale().toString(megabytes(), 'f', QLocale::FloatingPointShortest)});
    }
    return {};
}

// Thirty days, for example, become {"olderThanDays": {"_0": 30}}.
QJsonObject RuleCondition::toJson(const QString& codingPath) const
{
    QJsonValue payload;
    switch (kind()) {
    case Kind::nameContains: payload = text(); break;
    case Kind::extensionIs: payload = QJsonArray::fromStringList(extensions()); break;
    case Kind::categoryIs: payload = toRaw(category()); break;
    case Kind::olderThanDays: payload = days(); break;
    case Kind::largerThanMB:
        // The full path down to the payload is passed along, so that the error for a non-finite
        // size points at the exact member.
        payload = json::fromDouble(megabytes(), json::memberPath(json::memberPath(codingPath, toRaw(kind())), kPayloadKey));
        break;
    }
    return QJsonObject{{toRaw(kind()), QJsonObject{{kPayloadKey, payload}}}};
}

RuleCondition RuleCondition::fromJson(const QJsonValue& value, const QString& codingPath)
{
    const QJsonObject object = json::toObject(value, codingPath);
    std::optional<Kind> found;
    // Counts known case names only. An unknown extra member is ignored, while an object with two
    // known cases, or with none, is refused as ambiguous or empty.
    int recognised = 0;
    for (Kind candidate : allCases<Kind>()) {
        if (object.contains(toRaw(candidate))) {
            found = candidate;
            ++recognised;
        }
    }
    if (recognised != 1) {
        throw DecodingError(DecodingError::Kind::typeMismatch, codingPath,
                            QStringLiteral("Invalid number of keys found, expected one."));
    }
    const QString casePath = json::memberPath(codingPath, toRaw(*found));
    const QJsonObject inner = json::toObject(object.value(toRaw(*found)), casePath);
    const QJsonValue payload = json::required(inner, kPayloadKey, casePath);
    const QString payloadPath = json::memberPath(casePath, kPayloadKey);
    switch (*found) {
    case Kind::nameContains: return nameContains(json::toString(payload, payloadPath));
    case Kind::extensionIs: return extensionIs(json::toStringList(payload, payloadPath));
    case Kind::categoryIs:
        return categoryIs(json::toEnum<FileCategory>(payload, payloadPath, QStringLiteral("FileCategory")));
    case Kind::olderThanDays: return olderThanDays(json::toInt64(payload, payloadPath));
    case Kind::largerThanMB: return largerThanMB(json::toDouble(payload, payloadPath));
    }
    // Not reached, because the kind found comes from allCases and each of its five values returns
    // above. A kind added there needs its own case in this switch.
    Q_UNREACHABLE();
}

// These strings are the keys in stored rules; changing one would make conditions saved under the
// old name unreadable.
QString toRaw(RuleCondition::Kind kind)
{
    switch (kind) {
    case RuleCondition::Kind::nameContains: return QStringLiteral("nameContains");
    case RuleCondition::Kind::extensionIs: return QStringLiteral("extensionIs");
    case RuleCondition::Kind::categoryIs: return QStringLiteral("categoryIs");
    case RuleCondition::Kind::olderThanDays: return QStringLiteral("olderThanDays");
    case RuleCondition::Kind::largerThanMB: return QStringLiteral("largerThanMB");
    }
    return {};
}

template <>
QList<RuleCondition::Kind> allCases<RuleCondition::Kind>()
{
    // fromJson recognises nothing beyond this list: a kind left out could still be written by
    // toJson but not read back.
    return {RuleCondition::Kind::nameContains, RuleCondition::Kind::extensionIs, RuleCondition::Kind::categoryIs,
            RuleCondition::Kind::olderThanDays, RuleCondition::Kind::largerThanMB};
}

size_t qHash(const RuleCondition& condition, size_t seed)
{
    using ::qHash;
    // The kind goes in first, so that equal payloads of different kinds start from different
    // seeds. Hashing only the payload in use still agrees with operator==, since the unused ones
    // hold their defaults.
    seed = qHashMulti(seed, int(condition.kind()));
    switch (condition.kind()) {
    case RuleCondition::Kind::nameContains: return qHash(condition.text(), seed);
    case RuleCondition::Kind::extensionIs: {
        const QStringList& list = condition.extensions();
        return qHashRange(list.begin(), list.end(), qHashMulti(seed, list.size()));
    }
    case RuleCondition::Kind::categoryIs: return qHash(toRaw(condition.category()), seed);
    case RuleCondition::Kind::olderThanDays: return qHash(condition.days(), seed);
    case RuleCondition::Kind::largerThanMB: return qHash(condition.megabytes(), seed);
    }
    return seed;
}

} // namespace velmora
