#pragma once

#include <QString>

namespace velmora::app {

// Opens a page of the system's settings from its link text. A settings-page
// address opens what stands for it here (SystemSettingsLinks), or nothing
// when there is no counterpart; any other link is handed to the desktop as a
// URL. A text that is no valid URL is ignored; a failure to open the page is
// not reported. Returns whether something was opened.
bool openSystemSettings(const QString& link);

// Whether `link` leads anywhere here: buttons for a link without a page are hidden.
bool hasSystemSettingsPage(const QString& link);

// Whether openSystemSettings(link) starts a settings program, rather than
// showing a folder: the buttons name what they open.
bool opensSettingsProgram(const QString& link);

// What to tell the user when openSystemSettings(link) opened nothing: that no
// file manager is installed to show the page's folder, or that its settings
// program could not be started.
QString openFailureText(const QString& link);

} // namespace velmora::app
