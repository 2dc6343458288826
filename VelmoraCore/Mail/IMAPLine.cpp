/*
 * Builds a line from plain text and renders one for display, where a five-byte literal appears as
 * "{5}" instead of its content.
 */
#include "Mail/IMAPLine.h"

namespace velmora {

IMAPLine::IMAPLine(const QString& text) : parts{Part::text(text.toUtf8())} {}

QString IMAPLine::description() const
{
    QString result;
    for (const Part& part : parts) {
        if (part.kind == Part::Kind::text)
            result += QString::fromUtf8(part.bytes);
        else
            result += u'{' + QString::number(part.bytes.size()) + u'}';
    }
    return result;
}

} // namespace velmora
