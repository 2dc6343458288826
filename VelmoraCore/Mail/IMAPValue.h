#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// One value of an IMAP response: an atom, a string (quoted or literal), a
// parenthesised list or NIL. A plain recursive value.
struct IMAPValue {
    enum class Kind { atom, string, list, nilValue };

    Kind kind = Kind::nilValue;
    QString atom;              // atom: the text as received
    QByteArray string;         // string: the unescaped bytes
    QList<IMAPValue> list;     // list: the elements

    static IMAPValue makeAtom(QString text) { IMAPValue v; v.kind = Kind::atom; v.atom = std::move(text); return v; }
    static IMAPValue makeString(QByteArray bytes)
    {
        IMAPValue v;
        v.kind = Kind::string;
        v.string = std::move(bytes);
        return v;
    }
    static IMAPValue makeList(QList<IMAPValue> items)
    {
        IMAPValue v;
        v.kind = Kind::list;
        v.list = std::move(items);
        return v;
    }
    static IMAPValue makeNil() { return {}; }

    // The atom's text or the string's bytes as UTF-8 (invalid sequences
    // replaced); none for lists and NIL.
    std::optional<QString> text() const
    {
        if (kind == Kind::atom)
            return atom;
        if (kind == Kind::string)
            return QString::fromUtf8(string);
        return std::nullopt;
    }

    // Written out: Qt's list comparison cannot see a defaulted operator of a
    // type that contains a list of itself.
    bool operator==(const IMAPValue& other) const
    {
        if (kind != other.kind || atom != other.atom || string != other.string || list.size() != other.list.size())
            return false;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!(list[i] == other.list[i]))
                return false;
        }
        return true;
    }
};

} // namespace velmora
