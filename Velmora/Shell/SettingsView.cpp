/*
 * Builds the three settings tabs once and then keeps their widgets in step with
 * SettingsWindowModel. Input from the view's own controls goes into model setters, apart from the
 * pin button, which only emits a signal. The model answers through changed, and render then copies
 * its state back into the widgets. Because render moves the same widgets the user does, it blocks
 * the signals of the check box and the folder list, while the combo boxes are connected to
 * activated, which fires only for user choices.
 */
#include "Shell/SettingsView.h"

#include "Design/Brand.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Shell/FolderChooser.h"
#include "Shell/SettingsWindowModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

namespace velmora::app {

namespace {

constexpr int folderListMinimumHeight = 90;

QLabel* footnote(const QString& text, QWidget* parent)
{
    return secondaryText(text, TextStyle::caption, parent);
}

} // namespace

SettingsView::SettingsView(SettingsWindowModel* model, QWidget* addAllFolders, QWidget* parent,
                           QWidget* watchSection)
    : QWidget(parent)
    , m_model(model)
{
    setFixedSize(windowWidth, windowHeight);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    const QColor ink = palette().text().color();
    m_tabs->addTab(makeGeneral(), SymbolIcon::icon(QStringLiteral("globe"), ink), L("General"));
    m_tabs->addTab(makeFolders(addAllFolders, watchSection), SymbolIcon::icon(QStringLiteral("folder"), ink), L("Folders"));
    m_tabs->addTab(makeDiagnostics(), SymbolIcon::icon(QStringLiteral("stethoscope"), ink), L("Diagnostics"));
    layout->addWidget(m_tabs);
    // render dereferences widgets made by all three tab builders, so both the connection and the
    // first call have to come after the tabs are built.
    connect(m_model, &SettingsWindowModel::changed, this, &SettingsView::render);
    render();
}

QWidget* SettingsView::makeGeneral()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);

    auto* widget = new QGroupBox(L("Widget"), tab);
    auto* widgetLayout = new QVBoxLayout(widget);
    m_menuBar = new QCheckBox(L("Show the Quenfold widget in the menu bar"), widget);
    connect(m_menuBar, &QCheckBox::toggled, m_model, &SettingsWindowModel::setShowMenuBarWidget);
    widgetLayout->addWidget(m_menuBar);
    m_restartNote = plainLabel(L("Takes effect after Quenfold restarts."), TextStyle::caption, widget);
    m_restartNote->setStyleSheet(QStringLiteral("color: %1;").arg(SystemColor::orange().name()));
    widgetLayout->addWidget(m_restartNote);
    auto* pin = new QPushButton(L("Pin the Widget to the Desktop"), widget);
    connect(pin, &QPushButton::clicked, this, &SettingsView::pinWidget);
    widgetLayout->addWidget(pin, 0, Qt::AlignLeft);
    // Without a tray the box cannot be operated, and render shows it unchecked whatever choice is
    // stored.
    m_menuBar->setEnabled(m_model->trayAvailable());
    m_widgetNote = footnote(m_model->widgetNote(), widget);
    widgetLayout->addWidget(m_widgetNote);
    layout->addWidget(widget);

    auto* form = new QFormLayout;
    m_language = new QComboBox(tab);
    for (AppLanguage language : allCases<AppLanguage>())
        m_language->addItem(displayName(language), toRaw(language));
    // Each row carries the language's raw value as item data, so the handler converts that back
    // instead of relying on the row number. A value that does not convert is ignored and the model
    // stays as it was.
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        const auto language = fromRaw<AppLanguage>(m_language->itemData(index).toString());
        if (!language)
            return;
        // The flag is read before and after the choice, so the dialog opens only when this choice
        // raised it. False then true asks; true then true stays quiet, as the question was already
        // pending.
        const bool asked = m_model->askRestart();
        m_model->chooseLanguage(*language);
        if (!asked && m_model->askRestart())
            askToRestart();
    });
    form->addRow(L("Language"), m_language);
    layout->addLayout(form);
    m_restartError = plainLabel(QString(), TextStyle::callout, tab);
    m_restartError->setWordWrap(true);
    m_restartError->setStyleSheet(QStringLiteral("color: %1;").arg(SystemColor::red().name()));
    layout->addWidget(m_restartError);
    layout->addStretch(1);
    return tab;
}

QWidget* SettingsView::makeFolders(QWidget* addAllFolders, QWidget* watchSection)
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* section = new QGroupBox(L("Authorized folders"), tab);
    auto* sectionLayout = new QVBoxLayout(section);
    m_folders = new QListWidget(section);
    m_folders->setMinimumHeight(folderListMinimumHeight);
    m_folders->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_folders, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = m_folders->selectedItems();
        const QString path = selected.isEmpty() ? QString() : selected.first()->data(Qt::UserRole).toString();
        // No selected row, or a row without a stored path, gives an empty string, which is passed
        // on as no selection rather than as a folder with an empty name.
        m_model->selectFolder(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    });
    sectionLayout->addWidget(m_folders);

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(L("Add Folder…"), section);
    connect(add, &QPushButton::clicked, this, &SettingsView::addFolder);
    m_remove = new QPushButton(L("Remove"), section);
    connect(m_remove, &QPushButton::clicked, m_model, &SettingsWindowModel::removeSelected);
    buttons->addWidget(add);
    if (addAllFolders)
        buttons->addWidget(addAllFolders);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    // The section's layout reparents the widgets of a layout added to it, so addAllFolders, which
    // may arrive without a parent, is owned by the section from here on.
    sectionLayout->addLayout(buttons);
    sectionLayout->addWidget(footnote(L("Quenfold only scans, moves and cleans files inside these folders (including "
                                        "subfolders). Every change needs your OK."),
                                      section));
    layout->addWidget(section);
    if (watchSection) {
        watchSection->setParent(tab);
        layout->addWidget(watchSection);
    }
    layout->addStretch(1);
    return tab;
}

QWidget* SettingsView::makeDiagnostics()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* form = new QFormLayout;
    m_logLevel = new QComboBox(tab);
    for (LogLevel level : allCases<LogLevel>())
        m_logLevel->addItem(label(level), toRaw(level));
    connect(m_logLevel, &QComboBox::activated, this, [this](int index) {
        // The row number is used directly as an index into allCases, so the picker must be filled
        // in that same order, without extra or sorted rows: row 2 is the third level.
        m_model->setLogLevel(allCases<LogLevel>().at(index));
    });
    form->addRow(L("Log verbosity"), m_logLevel);
    layout->addLayout(form);
    layout->addWidget(footnote(L("Logs never contain file contents or secrets. They are kept in memory (see "
                                 "Diagnostics) and in the macOS unified log."),
                               tab));
    layout->addStretch(1);
    return tab;
}

void SettingsView::addFolder()
{
    // A cancelled panel changes nothing and logs nothing.
    const QStringList chosen = chooseFolders(this, L("Choose folders Quenfold may scan and tidy."), L("Authorize"));
    if (!chosen.isEmpty())
        m_model->addFolders(chosen);
}

// Blocks in a modal dialog until the user answers. Only Restart Now leads to a restart; Later, or
// closing the box another way, is passed to the model as a dismissal.
void SettingsView::askToRestart()
{
    QMessageBox box(QMessageBox::Question, QString(), L("The new language is used after the app restarts."),
                    QMessageBox::NoButton, this);
    box.setTextFormat(Qt::PlainText);
    QPushButton* restart = box.addButton(L("Restart Now"), QMessageBox::AcceptRole);
    box.addButton(L("Later"), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == restart)
        m_model->restartNow();
    else
        m_model->dismissRestart();
}

void SettingsView::render()
{
    {
        // setChecked emits toggled when the state changes, which would write the displayed value
        // back to the model. With no tray and a stored choice of true, the box shows false, and
        // that must not replace the stored choice.
        const QSignalBlocker blocker(m_menuBar);
        m_menuBar->setChecked(m_model->trayAvailable() && m_model->showMenuBarWidget());
    }
    m_restartNote->setVisible(m_model->showsRestartNote());
    // The row is found by raw value; if none matches, findData returns -1 and the picker shows no
    // current entry.
    m_language->setCurrentIndex(m_language->findData(toRaw(m_model->language())));
    m_restartError->setText(m_model->restartError());
    m_restartError->setVisible(!m_model->restartError().isEmpty());

    const QStringList folders = m_model->folders();
    const std::optional<QString> selected = m_model->selectedFolder();
    {
        // Clearing the list also clears its selection. Unblocked, that would reach the handler in
        // makeFolders and tell the model that no folder is selected, in the middle of the rebuild.
        const QSignalBlocker blocker(m_folders);
        m_folders->clear();
        if (folders.isEmpty()) {
            auto* hint = new QListWidgetItem(
                L("No folders allowed yet. Quenfold only scans and tidies the folders listed here."), m_folders);
            // With no flags the hint cannot be selected, so it is never taken for a folder.
            hint->setFlags(Qt::NoItemFlags);
        }
        for (const QString& path : folders) {
            auto* item = new QListWidgetItem(SymbolIcon::icon(QStringLiteral("folder"), palette().text().color()),
                                             path, m_folders);
            item->setData(Qt::UserRole, path);
            // The rows are new objects after each rebuild, so the selection is restored by
            // comparing paths. If the selected path is no longer in the list, no row is
            // highlighted.
            if (selected && *selected == path)
                item->setSelected(true);
        }
    }
    m_remove->setEnabled(m_model->canRemove());
    m_logLevel->setCurrentIndex(m_logLevel->findData(toRaw(m_model->logLevel())));
}

} // namespace velmora::app
