#pragma once

#include <QStringList>

class QFileDialog;
class QWidget;

namespace velmora::app {

// Sets up `dialog` as the folder panel: folders only, several at a time, with
// `message` as its title and `acceptText` on its confirm button, opening at
// the home folder (never the working folder).
void prepareFolderPanel(QFileDialog& dialog, const QString& message, const QString& acceptText);

// Runs the modal folder panel of prepareFolderPanel. Returns the chosen paths
// in the panel's order; empty when the user cancels.
QStringList chooseFolders(QWidget* parent, const QString& message, const QString& acceptText);

} // namespace velmora::app
