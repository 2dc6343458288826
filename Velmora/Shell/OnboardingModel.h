#pragma once

#include "AppModel/SettingsAccess.h"
#include "Design/SidebarItem.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmora::app {

// The state of the first-run guide: its four steps, the direction of the
// last move, the folders it authorises and the end of the guide. A fresh
// model is made each time the guide is shown, so it always starts at the
// first step. Main thread only; settings change only through `SettingsAccess`.
class OnboardingModel : public QObject {
    Q_OBJECT
public:
    enum Step { welcome = 0, whatItDoes = 1, yourFolders = 2, ready = 3 };
    static constexpr int stepCount = 4;

    // `addAllUserFolders` authorises the home folder and the connected drives
    // (the application model's operation); `setWatchEnabled` is the
    // folder-watch switch (stores the choice, asks for notifications when
    // turned on, re-applies watching). `home` is the user's home folder.
    OnboardingModel(SettingsAccess settings, QString home, std::function<void()> addAllUserFolders,
                    std::function<void(bool)> setWatchEnabled, QObject* parent = nullptr);

    static QStringList stepTitles();

    int step() const { return m_step; }
    bool forward() const { return m_forward; }

    // Footer.
    bool showsBack() const { return m_step >= whatItDoes; }
    bool showsSkip() const { return m_step == yourFolders && !hasFolders(); }
    bool showsPrimary() const { return m_step <= yourFolders; }
    // "Get Started" on the first step, "Continue" after it.
    QString primaryTitle() const;

    void go(int target);
    void back();
    void skip();
    void primary();
    // The Return key: the primary button is the default one; "Ready" has none.
    void returnPressed();

    // Folders.
    bool hasFolders() const;
    // One line per authorised folder, in settings order, "~" abbreviated;
    // the home folder itself reads "Your home folder (~)".
    QStringList folderLines() const;
    void chooseAllFolders();
    // Authorises the folders confirmed in the folder panel (in its order);
    // saves nothing when every one is already covered. Returns the paths added.
    QStringList addChosenFolders(const QStringList& chosen);

    // "Ready".
    bool canAnalyze() const { return hasFolders(); }
    bool watchSwitchEnabled() const { return hasFolders(); }
    bool watchForNewFiles() const;
    void setWatchForNewFiles(bool on);
    // Marks the guide as completed and asks for `item` to be opened.
    void finish(SidebarItem item);

    // The settings were published anew.
    void settingsChanged();

signals:
    void changed();
    // The guide ended; the owner selects `item` and starts its work
    // (organizer: an analysis; insights: a health check).
    void finished(velmora::app::SidebarItem item);

private:
    SettingsAccess m_settings;
    QString m_home;
    std::function<void()> m_addAllUserFolders;
    std::function<void(bool)> m_setWatchEnabled;
    int m_step = welcome;
    bool m_forward = true;
};

} // namespace velmora::app
