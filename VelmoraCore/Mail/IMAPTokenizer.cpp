/*
 * Turns the parts of one response line into IMAPValue trees by recursive descent. A cursor made of
 * a part index and a byte offset moves through the line, and settle() restores its resting rule
 * after each move, so a reader can look at the current item straight after an atEnd() check.
 * value() picks the kind from a literal or from the first byte and calls itself one level deeper
 * for list elements; values() repeats it until the line is used up.
 */
#include "Mail/IMAPTokenizer.h"

#include "Mail/MailError.h"

namespace velmora {

IMAPTokenizer::IMAPTokenizer(const IMAPLine& line) : m_line(line) { settle(); }

// Moves past finished and empty text parts, so that the cursor always rests
// on a real item or at the end.
void IMAPTokenizer::settle()
{
    // An empty literal also stops the loop: it is a value of its own and must come out as an empty
    // string, while a used-up text part has nothing more to give. The offset counts within one
    // part, so it restarts with each.
    while (m_part < m_line.parts.size()) {
        const auto& part = m_line.parts[m_part];
        if (part.kind == IMAPLine::Part::Kind::literal || m_offset < part.bytes.size())
            return;
        ++m_part;
        m_offset = 0;
    }
}

bool IMAPTokenizer::atEnd() const { return m_part >= m_line.parts.size(); }

// Indexes the part list unchecked, as byte() does, so atEnd() has to be ruled out first; byte()
// also needs the current item not to be a literal.
bool IMAPTokenizer::isLiteral() const { return m_line.parts[m_part].kind == IMAPLine::Part::Kind::literal; }

char IMAPTokenizer::byte() const { return m_line.parts[m_part].bytes[m_offset]; }

void IMAPTokenizer::advance()
{
    if (isLiteral()) {
        ++m_part;
        m_offset = 0;
    } else {
        ++m_offset;
    }
    settle();
}

void IMAPTokenizer::skip(qsizetype count)
{
    // `count` has to come from runLength(), which stops at the end of the part.
    m_offset += count;
    settle();
}

void IMAPTokenizer::skipSpaces()
{
    while (!atEnd() && !isLiteral() && byte() == ' ')
        advance();
}

QList<IMAPValue> IMAPTokenizer::values()
{
    QList<IMAPValue> result;
    for (;;) {
        skipSpaces();
        if (atEnd())
            return result;
        result.append(value());
    }
}

IMAPValue IMAPTokenizer::value() { return value(0); }

IMAPValue IMAPTokenizer::value(int depth)
{
    skipSpaces();
    if (atEnd())
        throw MailError::protocolError(QStringLiteral("unexpected end of response"));
    if (isLiteral()) {
        IMAPValue result = IMAPValue::makeString(m_line.parts[m_part].bytes);
        advance();
        return result;
    }
    const char first = byte();
    if (first == '"') {
        advance();
        QByteArray collected;
        for (;;) {
            // Adjacent text parts may together hold one quoted string, but a literal cannot lie
            // inside it.
            if (atEnd() || isLiteral())
                throw MailError::protocolError(QStringLiteral("unterminated quoted string"));
            // The run of ordinary bytes up to the next quote or backslash
            // in this part is taken at once.
            const qsizetype run = runLength([](char b) { return b != '"' && b != '\\'; });
            if (run > 0) {
                collected.append(m_line.parts[m_part].bytes.constData() + m_offset, run);
                skip(run);
                continue;
            }
            const char c = byte();
            advance();
            if (c == '\\') {
                // The byte after a backslash is taken whatever it is, so \" adds a quote without
                // ending the string.
                if (!atEnd() && !isLiteral()) {
                    collected.append(byte());
                    advance();
                } else {
                    collected.append(c);
                }
            } else if (c == '"') {
                return IMAPValue::makeString(collected);
            } else {
                collected.append(c);
            }
        }
    }
    if (first == '(') {
        // `depth` counts the lists already open, so 100 nested lists pass and the 101st is
        // refused.
        if (depth >= maxNestingDepth)
            throw MailError::protocolError(QStringLiteral("lists nested deeper than %1 levels").arg(maxNestingDepth));
        advance();
        QList<IMAPValue> items;
        for (;;) {
            skipSpaces();
            if (atEnd())
                throw MailError::protocolError(QStringLiteral("unterminated list"));
            if (!isLiteral() && byte() == ')') {
                advance();
                return IMAPValue::makeList(items);
            }
            items.append(value(depth + 1));
        }
    }
    if (first == ')')
        // A closing parenthesis outside any list: broken syntax.
        throw MailError::protocolError(QStringLiteral("unexpected closing parenthesis"));

    QByteArray collected;
    // Inside brackets, spaces and parentheses belong to the atom: BODY[HEADER.FIELDS (DATE)] stays
    // one key instead of falling apart into an atom and a list. A closing bracket with none open
    // is an ordinary byte.
    int brackets = 0;
    while (!atEnd() && !isLiteral()) {
        // Runs that cannot end the atom or change the bracket depth are
        // taken at once.
        const qsizetype run = brackets == 0
            ? runLength([](char b) { return b != ' ' && b != '(' && b != ')' && b != '['; })
            : runLength([](char b) { return b != '[' && b != ']'; });
        if (run > 0) {
            collected.append(m_line.parts[m_part].bytes.constData() + m_offset, run);
            skip(run);
            continue;
        }
        const char c = byte();
        if (brackets == 0 && (c == ' ' || c == '(' || c == ')'))
            break;
        if (c == '[')
            ++brackets;
        else if (c == ']' && brackets > 0)
            --brackets;
        collected.append(c);
        advance();
    }
    // Only an unquoted NIL gets this far; one in quotes has already been returned as a string.
    QString text = QString::fromUtf8(collected);
    if (text.compare(QLatin1String("NIL"), Qt::CaseInsensitive) == 0)
        return IMAPValue::makeNil();
    return IMAPValue::makeAtom(std::move(text));
}

} // namespace velmora
