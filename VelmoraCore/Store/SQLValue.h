#pragma once

#include <QString>

#include <optional>

namespace velmora {

// One value going into or coming out of SQLite. Blobs are never written and
// read back as null.
class SQLValue {
public:
    enum class Kind { integer, real, text, null };

    SQLValue() = default; // null

    static SQLValue integer(qint64 value);
    static SQLValue real(double value);
    static SQLValue text(const QString& value);
    static SQLValue null() { return SQLValue(); }
    // `text` for a present value, `null` for an absent one: the form of every
    // nullable text column.
    static SQLValue optionalText(const std::optional<QString>& value);

    Kind kind() const { return m_kind; }
    std::optional<qint64> integerValue() const;
    std::optional<double> realValue() const;
    std::optional<QString> textValue() const;

    // Same kind and equal payload; reals compare as numbers, so NaN equals nothing.
    bool operator==(const SQLValue& other) const;

private:
    Kind m_kind = Kind::null;
    qint64 m_integer = 0; // payload of `integer`
    double m_real = 0;    // payload of `real`
    QString m_text;       // payload of `text`
};

} // namespace velmora
