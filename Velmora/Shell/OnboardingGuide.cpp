/*
 * Shows a one-page welcome whose single button marks onboarding as completed in the settings and
 * then selects the home item.
 */
#include "Shell/OnboardingGuide.h"

#include "AppModel/AppModel.h"
#include "Shell/Design/EmptyStateView.h"
#include "Shell/Design/PrimaryButton.h"
#include "Store/Localization.h"

namespace velmora::app {

namespace {

// A short welcome until the full guide takes its place.
class WelcomeGuide : public EmptyStateView {
public:
    WelcomeGuide(AppModel& model, PrimaryButton* start, QWidget* parent)
        : EmptyStateView(Feature::home, L("Welcome to Quenfold"), subtitle(Feature::home), {start}, parent)
    {
        // The handler keeps a reference to the model, which must therefore outlive this widget;
        // with the widget as context, the connection ends when it is destroyed.
        connect(start, &PrimaryButton::clicked, this, [&model] {
            model.updateSettings([](AppSettings& settings) { settings.hasCompletedOnboarding = true; });
            model.setSelection(SidebarItem::home);
        });
    }

    QSize sizeHint() const override { return {520, 360}; }
};

} // namespace

QWidget* makeOnboardingGuide(AppModel& model, QWidget* parent)
{
    return new WelcomeGuide(model, new PrimaryButton(L("Get Started")), parent);
}

} // namespace velmora::app
