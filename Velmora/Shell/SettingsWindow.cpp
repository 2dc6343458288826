#include "Shell/SettingsWindow.h"

#include "Shell/Design/AddAllFoldersButton.h"
#include "Shell/Design/SymbolIcon.h"
#include "Shell/Design/Typography.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTabWidget>

namespace velmora::app {

namespace {

QWidget* placeholderTab(QWidget* extra)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* note = plainLabel(L("These settings are not available in this version yet."), TextStyle::body, page);
    note->setWordWrap(true);
    makeSecondary(note);
    column->addWidget(note);
    if (extra)
        column->addWidget(extra, 0, Qt::AlignLeading);
    column->addStretch(1);
    return page;
}

} // namespace

SettingsWindow::SettingsWindow(AppModel& model, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(L("Settings"));
    setFixedSize(windowSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_tabs);
    const QColor tint = palette().color(QPalette::WindowText);
    m_tabs->addTab(placeholderTab(nullptr), SymbolIcon::icon(QStringLiteral("globe"), tint), L("General"));
    m_tabs->addTab(placeholderTab(new AddAllFoldersButton(model)), SymbolIcon::icon(QStringLiteral("folder"), tint),
                   L("Folders"));
    m_tabs->addTab(placeholderTab(nullptr), SymbolIcon::icon(QStringLiteral("stethoscope"), tint), L("Diagnostics"));
}

} // namespace velmora::app
