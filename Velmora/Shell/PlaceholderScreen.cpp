/*
 * Sets up the common screen layout for the given feature and gives one empty-state view a stretch
 * of 1, so that view takes the spare room the layout has left.
 */
#include "Shell/PlaceholderScreen.h"

#include "Shell/Design/EmptyStateView.h"
#include "Shell/ScreenLayout.h"
#include "Store/Localization.h"

#include <QBoxLayout>

namespace velmora::app {

PlaceholderScreen::PlaceholderScreen(Feature feature, QWidget* parent)
    : QWidget(parent)
    , m_feature(feature)
{
    screenLayout(this, feature)
        ->addWidget(new EmptyStateView(feature, L("Not available yet"),
                                       L("This tool is still being built. It will appear here in a later version."),
                                       {}, this),
                    1);
}

} // namespace velmora::app
