/*
 * Holds what the settings tabs show and carries out their edits. Folder and log-level edits copy
 * the current settings, change the copy and hand it back through SettingsAccess, while the widget
 * switch and the language go to the user defaults. Edits that take effect end with changed(),
 * after which a view can read the getters again. A new language raises the restart question, and
 * restartNow() answers it by launching a second instance before ending this one.
 */
#include "Shell/SettingsWindowModel.h"

#include "Platform/SingleInstance.h"
#include "Store/FileErrorMapper.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>

namespace velmora::app {

bool SettingsWindowModel::menuBarWidgetWanted(const QSettings& defaults)
{
    // Absent, or anything but a Boolean, counts as shown.
    const QVariant value = defaults.value(QString::fromLatin1(menuBarWidgetKey));
    return value.typeId() == QMetaType::Bool ? value.toBool() : true;
}

InstanceLauncher programLauncher(const QString& program, const QStringList& arguments)
{
    // The lambda holds its own copies, so the launcher can be kept and called after this
    // function's parameters are gone.
    return [program, arguments] { return QProcess::startDetached(program, arguments); };
}

QStringList restartArguments(const QStringList& arguments)
{
    // Removing the argument before appending it keeps it single over repeated restarts: {"a",
    // restart, "b"} becomes {"a", "b", restart}.
    const QString restart = QString::fromLatin1(SingleInstance::restartArgument);
    QStringList out = arguments;
    out.removeAll(restart);
    out.append(restart);
    return out;
}

InstanceLauncher currentProgramLauncher()
{
    // mid(1) drops the program's own name, which arguments() puts first and startDetached() takes
    // separately.
    return programLauncher(QCoreApplication::applicationFilePath(),
                           restartArguments(QCoreApplication::arguments().mid(1)));
}

SettingsWindowModel::SettingsWindowModel(SettingsAccess settings, DiagnosticsLog& log, QSettings& defaults,
                                         InstanceLauncher launch, std::function<void()> quit, QObject* parent,
                                         bool trayAvailable)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_log(log)
    , m_defaults(defaults)
    , m_launch(std::move(launch))
    , m_quit(std::move(quit))
    , m_language(AppLanguages::current(defaults))
    , m_menuBarAtLaunch(menuBarWidgetWanted(defaults))
    , m_trayAvailable(trayAvailable)
{
}

QString SettingsWindowModel::widgetNote() const
{
    if (!m_trayAvailable)
        return L("This desktop shows no panel icons: pin the widget to the desktop and press its slider button to "
                 "choose what it shows. Closing Quenfold's windows quits it.");
    return L("Click the sparkles icon in the menu bar, then the slider button to choose what the widget shows.");
}

bool SettingsWindowModel::showMenuBarWidget() const
{
    return menuBarWidgetWanted(m_defaults);
}

void SettingsWindowModel::setShowMenuBarWidget(bool on)
{
    // m_menuBarAtLaunch keeps the value read at construction, so putting the switch back to its
    // first position clears the restart note.
    m_defaults.setValue(QString::fromLatin1(menuBarWidgetKey), on);
    m_defaults.sync();
    emit changed();
}

void SettingsWindowModel::chooseLanguage(AppLanguage language)
{
    if (toRaw(language) == toRaw(m_language))
        return;
    try {
        AppLanguages::apply(language, m_defaults);
    } catch (const std::exception& error) {
        // The language stays as it was; a restart would not change it.
        m_log.error(QStringLiteral("settings"), QStringLiteral("Could not save the language: ") + QString::fromUtf8(error.what()));
        m_restartError = L("The language could not be saved: %@",
                           {FileErrorMapper::map(error, m_defaults.fileName()).errorDescription()});
        emit changed();
        return;
    }
    // Reached only when apply() did not throw, so a failed choice leaves both m_language and the
    // restart question as they were.
    m_language = language;
    m_restartError.clear();
    m_askRestart = true;
    emit changed();
}

void SettingsWindowModel::dismissRestart()
{
    m_askRestart = false;
    emit changed();
}

void SettingsWindowModel::restartNow()
{
    m_askRestart = false;
    // Quitting before the new instance runs would leave the user with none.
    if (m_launch && m_launch()) {
        m_restartError.clear();
        // Announced before quitting, since m_quit() starts the end of this run.
        emit changed();
        m_quit();
        return;
    }
    // A model built without a launcher ends up here too: the empty function is tested first
    // because calling it would throw.
    m_log.error(QStringLiteral("settings"), QStringLiteral("Could not start a new instance of the application"));
    m_restartError = L("Quenfold could not restart. Quit and open it again to use the new language.");
    emit changed();
}

QStringList SettingsWindowModel::folders() const
{
    return m_settings.current().authorizedDirectories;
}

void SettingsWindowModel::selectFolder(const std::optional<QString>& path)
{
    m_selected = path;
    emit changed();
}

void SettingsWindowModel::addFolders(const QStringList& chosen)
{
    if (chosen.isEmpty())
        return;
    // Kept for the comparison below, so that choosing only listed folders publishes no new
    // settings.
    const AppSettings before = m_settings.current();
    AppSettings settings = before;
    QStringList known = normalizedFolders(settings.authorizedDirectories);
    for (const QString& path : normalizedFolders(chosen)) {
        if (known.contains(path))
            continue;
        settings.authorizedDirectories.append(path);
        // Also recorded as known, so a path occurring twice in the choice is appended once.
        known.append(path);
    }
    if (settings != before)
        m_settings.update(settings);
    // Counts the choice, not the additions: three chosen folders with one already listed append
    // two and log 3.
    m_log.info(QStringLiteral("settings"), QStringLiteral("Authorized %1 folder(s)").arg(chosen.size()));
    emit changed();
}

void SettingsWindowModel::removeSelected()
{
    if (!m_selected)
        return;
    AppSettings settings = m_settings.current();
    // Compares exact text, so the selection must be spelled as folders() returns it.
    settings.authorizedDirectories.removeAll(*m_selected);
    m_settings.update(settings);
    m_selected.reset();
    emit changed();
}

LogLevel SettingsWindowModel::logLevel() const
{
    return m_settings.current().logLevel;
}

void SettingsWindowModel::setLogLevel(LogLevel level)
{
    AppSettings settings = m_settings.current();
    // An unchanged level returns early, without an update or a signal.
    if (settings.logLevel == level)
        return;
    settings.logLevel = level;
    m_settings.update(settings);
    emit changed();
}

void SettingsWindowModel::settingsChanged()
{
    // folders() and logLevel() read the current settings on each call, so there is nothing to copy
    // here.
    emit changed();
}

} // namespace velmora::app
