#pragma once

#include "Design/SidebarItem.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace velmora::app {

class AppModel;

// One selecting item of the "Sections" menu, named after its tool.
struct SectionEntry {
    SidebarItem item;
    QKeySequence shortcut; // empty: no shortcut
    bool separatorBefore = false;
};

// The selecting items, in menu order.
QList<SectionEntry> sectionEntries();

// The "Sections" menu: every tool (selecting only: the main window is neither
// opened nor raised), "Show Welcome Guide" and "Pin the Widget to the
// Desktop", which runs `pinWidget`.
QMenu* makeSectionsMenu(AppModel& model, std::function<void()> pinWidget, QWidget* parent);

} // namespace velmora::app
