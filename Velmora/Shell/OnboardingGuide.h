#pragma once

class QWidget;

namespace velmora::app {

class AppModel;

// The first-run guide the main window lays over its content while
// onboarding is not completed. Finishing it completes onboarding.
QWidget* makeOnboardingGuide(AppModel& model, QWidget* parent);

} // namespace velmora::app
