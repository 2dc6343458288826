#include "Shell/PlaceholderScreen.h"

#include "Shell/Design/EmptyStateView.h"
#include "Shell/Design/PageHeader.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QFrame>

namespace velmora::app {

PlaceholderScreen::PlaceholderScreen(Feature feature, QWidget* parent)
    : QWidget(parent)
    , m_feature(feature)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PageHeader(feature, std::nullopt, std::nullopt, nullptr, this));
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    column->addWidget(new EmptyStateView(feature, L("Not available yet"),
                                         L("This tool is still being built. It will appear here in a later version."),
                                         {}, this),
                      1);
}

} // namespace velmora::app
