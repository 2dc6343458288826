/*
 * Sets up a label once, in its constructor, as a section heading.
 */
#include "Design/SectionTitle.h"

#include "Design/Typography.h"

namespace velmora::app {

SectionTitle::SectionTitle(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    // Plain text keeps markup characters in a title from being read as rich text.
    setTextFormat(Qt::PlainText);
    setText(text.toUpper());
    QFont caption = app::font(TextStyle::caption, QFont::DemiBold);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    setFont(caption);
    makeSecondary(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
}

} // namespace velmora::app
