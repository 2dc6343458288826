#pragma once

#include <QStringList>

class QWidget;

namespace velmora::app {

// Runs the modal folder panel that can pick several folders at once, with
// `message` as its title and `acceptText` on its confirm button. Returns the
// chosen paths in the panel's order; empty when the user cancels.
QStringList chooseFolders(QWidget* parent, const QString& message, const QString& acceptText);

} // namespace velmora::app
