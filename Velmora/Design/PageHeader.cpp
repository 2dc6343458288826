#include "Design/PageHeader.h"

#include "Design/FeatureIcon.h"
#include "Design/Typography.h"

#include <QBoxLayout>
#include <QLabel>

namespace velmora::app {

PageHeader::PageHeader(Feature feature, std::optional<QString> title, std::optional<QString> subtitle,
                       QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_trailing(trailing)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(14);
    row->addWidget(new FeatureIcon(feature, iconSize, this), 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    m_title = plainLabel(title.value_or(app::title(feature)), TextStyle::title2, this, QFont::Bold);
    // A long title wraps in a narrow window rather than running under the
    // trailing controls.
    m_title->setWordWrap(true);
    m_subtitle = plainLabel(subtitle.value_or(app::subtitle(feature)), TextStyle::callout, this);
    // Wraps onto as many lines as a narrow window needs.
    m_subtitle->setWordWrap(true);
    makeSecondary(m_subtitle);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    // The texts keep their width before the trailing content does.
    row->addLayout(column, 1);
    row->addSpacing(12);
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

QString PageHeader::title() const
{
    return m_title->text();
}

QString PageHeader::subtitle() const
{
    return m_subtitle->text();
}

} // namespace velmora::app
