#pragma once

#include "Files/FileCategory.h"
#include "Store/EnumText.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace velmora {

struct ScannedFile;

// One test of a sorting rule: a tagged variant with one payload per case.
// A plain value; safe to share between threads.
class RuleCondition {
public:
    // Declaration order is the stored order of the cases.
    enum class Kind { nameContains, extensionIs, categoryIs, olderThanDays, largerThanMB };

    static constexpr double kSecondsPerDay = 86'400;
    static constexpr double kBytesPerMegabyte = 1'000'000;

    // The file's name contains the text (case and diacritics ignored).
    static RuleCondition nameContains(QString text);
    // The file's extension is one of the entries (dots, spaces and case ignored).
    static RuleCondition extensionIs(QStringList extensions);
    static RuleCondition categoryIs(FileCategory category);
    // The file was last changed more than that many days ago.
    static RuleCondition olderThanDays(qint64 days);
    // The file is larger than that many megabytes of 1,000,000 bytes.
    static RuleCondition largerThanMB(double megabytes);

    Kind kind() const { return m_kind; }
    // The payload of each case; the others hold their empty values.
    const QString& text() const { return m_text; }
    const QStringList& extensions() const { return m_extensions; }
    FileCategory category() const { return m_category; }
    qint64 days() const { return m_days; }
    double megabytes() const { return m_megabytes; }

    bool matches(const ScannedFile& file, const QDateTime& now) const;
    // The condition as a short localised phrase ("name contains “tax”").
    QString summary() const;

    // {"<case>": {"_0": payload}}. Throws EncodingError for a size that is not finite.
    QJsonObject toJson(const QString& codingPath = {}) const;
    // Throws DecodingError unless `value` is an object with exactly one case
    // member whose "_0" holds a payload of the right type.
    static RuleCondition fromJson(const QJsonValue& value, const QString& codingPath = {});

    bool operator==(const RuleCondition&) const = default;

private:
    explicit RuleCondition(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    QString m_text;
    QStringList m_extensions;
    FileCategory m_category = FileCategory::other;
    qint64 m_days = 0;
    double m_megabytes = 0;
};

QString toRaw(RuleCondition::Kind kind);
template <>
QList<RuleCondition::Kind> allCases<RuleCondition::Kind>();

size_t qHash(const RuleCondition& condition, size_t seed = 0);

// `text` without spaces and tabs at either end (line breaks stay): how rule
// texts typed by the user are read.
QString trimmingSpacesAndTabs(const QString& text);

} // namespace velmora
