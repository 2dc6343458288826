/*
 * Keeps the guide's current step and turns user actions into step moves or settings changes,
 * announced through `changed` so that a view can read the getters again. Moves pass through `go`,
 * behind the same `shows...` tests that decide which buttons appear. Folders and the watch choice
 * are read from the settings on each call, so no copy here can go stale.
 */
#include "Shell/OnboardingModel.h"

#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"

#include <algorithm>

namespace velmora::app {

OnboardingModel::OnboardingModel(SettingsAccess settings, QString home, std::function<void()> addAllUserFolders,
                                 std::function<void(bool)> setWatchEnabled, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_home(std::move(home))
    , m_addAllUserFolders(std::move(addAllUserFolders))
    , m_setWatchEnabled(std::move(setWatchEnabled))
{
}

QStringList OnboardingModel::stepTitles()
{
    return {L("Welcome"), L("What it does"), L("Your folders"), L("Ready")};
}

QString OnboardingModel::primaryTitle() const
{
    return m_step == welcome ? L("Get Started") : L("Continue");
}

void OnboardingModel::go(int target)
{
    // With four steps, a target of 7 lands on 3 and -1 on 0. Going to the step already shown
    // counts as backward, as the comparison is strict, and still emits `changed`.
    target = std::clamp(target, 0, stepCount - 1);
    // The direction is set before the step so the page transition knows it.
    m_forward = m_step < target;
    m_step = target;
    emit changed();
}

void OnboardingModel::back()
{
    if (showsBack())
        go(m_step - 1);
}

void OnboardingModel::skip()
{
    if (showsSkip())
        go(ready);
}

void OnboardingModel::primary()
{
    // Steps 0 to 2 advance by one, with or without folders; on step 3 nothing happens, so Return
    // has no effect there.
    if (showsPrimary())
        go(m_step + 1);
}

void OnboardingModel::returnPressed()
{
    primary();
}

bool OnboardingModel::hasFolders() const
{
    return !m_settings.current().authorizedDirectories.isEmpty();
}

QStringList OnboardingModel::folderLines() const
{
    QStringList lines;
    for (const QString& path : m_settings.current().authorizedDirectories) {
        const QString shown = DirectoryAuthorizer::abbreviateTilde(path);
        lines.append(path == m_home ? L("Your home folder (%@)", {shown}) : shown);
    }
    return lines;
}

void OnboardingModel::chooseAllFolders()
{
    if (m_addAllUserFolders)
        m_addAllUserFolders();
    emit changed();
}

QStringList OnboardingModel::addChosenFolders(const QStringList& chosen)
{
    const auto addition = m_settings.current().addingAuthorizedDirectories(normalizedFolders(chosen));
    if (addition.added.isEmpty())
        return {};
    m_settings.update(addition.settings);
    emit changed();
    return addition.added;
}

bool OnboardingModel::watchForNewFiles() const
{
    return m_settings.current().watchForNewFiles;
}

void OnboardingModel::setWatchForNewFiles(bool on)
{
    if (!watchSwitchEnabled())
        return;
    m_setWatchEnabled(on);
    emit changed();
}

void OnboardingModel::finish(SidebarItem item)
{
    // An analysis needs a folder; without one the guide stays open, with nothing saved and no
    // signal sent.
    if (item == SidebarItem::organizer && !canAnalyze())
        return;
    // Starts from the settings as they are now, so that writing the whole set back changes just
    // this flag.
    AppSettings settings = m_settings.current();
    settings.hasCompletedOnboarding = true;
    m_settings.update(settings);
    emit finished(item);
}

void OnboardingModel::settingsChanged()
{
    emit changed();
}

} // namespace velmora::app
