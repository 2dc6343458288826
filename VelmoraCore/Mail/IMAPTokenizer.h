#pragma once

#include "Mail/IMAPLine.h"
#include "Mail/IMAPValue.h"

namespace velmora {

// Reads IMAPValue trees from one IMAPLine, left to right. Literals stay one
// item each, so large bodies are not walked byte by byte. The tokenizer
// refers to the line it was made from: the line must outlive it. Errors are
// MailError::protocolError; after one, drop the tokenizer.
class IMAPTokenizer {
public:
    // Lists nested deeper than this are refused: the responses the client
    // asks for nest two or three levels, and each level costs a stack frame.
    static constexpr int maxNestingDepth = 100;

    explicit IMAPTokenizer(const IMAPLine& line);

    bool atEnd() const;
    void skipSpaces();
    // Every remaining value.
    QList<IMAPValue> values();
    // The next value; always consumes at least one item or throws (also
    // for lists nested deeper than maxNestingDepth).
    IMAPValue value();

private:
    // The next value inside `depth` open lists.
    IMAPValue value(int depth);
    // The current item: a byte of a text part, or a whole literal.
    bool isLiteral() const;
    char byte() const;
    void advance();
    void settle();
    // How many bytes from the cursor on, within the current text part,
    // satisfy `ordinary` (0 on a literal).
    template <typename Predicate>
    qsizetype runLength(Predicate ordinary) const
    {
        if (atEnd() || isLiteral())
            return 0;
        const QByteArray& bytes = m_line.parts[m_part].bytes;
        qsizetype end = m_offset;
        while (end < bytes.size() && ordinary(bytes[end]))
            ++end;
        return end - m_offset;
    }
    // Moves past `count` bytes of the current text part.
    void skip(qsizetype count);

    const IMAPLine& m_line;
    qsizetype m_part = 0;
    qsizetype m_offset = 0;
};

} // namespace velmora
