/*
 * Builds the Organizer page and keeps it in step with OrganizerModel, which holds the phase,
 * report and selection and does the work. Signals from the model and the settings lead to the
 * refresh methods, which read the state again and update the header controls, folder chips,
 * banners and tabs; user actions go back to the model. Moves and trashing pass through
 * openConfirmation first, so the model is called only after the confirming answer. m_tab remembers
 * the chosen tab across refreshes and decides which list of files a preview gets.
 */
#include "Organizer/OrganizerView.h"

#include "AppModel/AppServices.h"
#include "Design/AddAllFoldersButton.h"
#include "Design/Brand.h"
#include "Design/EmptyStateView.h"
#include "Design/Feature.h"
#include "Design/MessageDialog.h"
#include "Design/NoticeBanner.h"
#include "Design/PageHeader.h"
#include "Design/PrimaryButton.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Files/PauseGate.h"
#include "Organizer/AnalysisProgressView.h"
#include "Organizer/DiskMapView.h"
#include "Organizer/FilePreviewWindow.h"
#include "Organizer/FolderChip.h"
#include "Organizer/NewFilesBanner.h"
#include "Organizer/OrganizerListTab.h"
#include "Organizer/OrganizerModel.h"
#include "Organizer/OrganizerTexts.h"
#include "Organizer/RulesEditorView.h"
#include "Organizer/SummaryTab.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

constexpr int spinnerWidth = 48;

// Reads the settings anew on each call, so refreshOptions and chooseFolder work from the current
// folders rather than a stored copy.
QStringList authorisedRoots(const AppServices& app)
{
    return DirectoryAuthorizer(app.settings().authorizedDirectories).rootPaths();
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The parent must not be null, since its palette gives the icon colour, read once as the button is
// made.
QPushButton* symbolButton(const QString& text, const QString& symbol, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setIcon(SymbolIcon::icon(symbol, parent->palette().color(QPalette::ButtonText)));
    return button;
}

} // namespace

// The widgets come first, then the connections, then one explicit pass over progress, report and
// banners: the model may already hold a report, messages or a running analysis, and signals sent
// before now have not reached this page.
OrganizerView::OrganizerView(OrganizerModel& model, AppServices& app, QWidget* parent)
    : QWidget(parent), m_model(model), m_app(app)
{
    setWindowTitle(L("Organize Files"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_controls = new QWidget(this);
    m_controlsRow = new QHBoxLayout(m_controls);
    m_controlsRow->setContentsMargins(0, 0, 0, 0);
    m_controlsRow->setSpacing(10);
    column->addWidget(new PageHeader(Feature::organizer, std::nullopt, std::nullopt, m_controls, this));

    auto* options = makeOptions();
    column->addWidget(options);
    column->addWidget(divider(this));

    m_newFiles = new NewFilesBanner(
        app.watch(),
        [this](const QString& folder) {
            // The tab is chosen before the analysis starts, so the user lands on Organize when the
            // report arrives: refreshTabs restores m_tab.
            setTab(Tab::organize);
            m_model.analyzeOnly(folder);
        },
        this);
    column->addWidget(m_newFiles);

    auto* banners = new QWidget(this);
    m_bannerColumn = new QVBoxLayout(banners);
    m_bannerColumn->setContentsMargins(0, 0, 0, 0);
    m_bannerColumn->setSpacing(0);
    m_banners = NoticeBannerPair(m_bannerColumn);
    column->addWidget(banners);

    m_content = new QStackedWidget(this);
    m_analyze = new PrimaryButton(L("Analyze"), this);
    m_analyze->setIcon(SymbolIcon::icon(QStringLiteral("magnifyingglass"), Brand::navy));
    // analyze is overloaded; qOverload<> picks the version without arguments, and the bool that
    // clicked carries is dropped.
    connect(m_analyze, &QPushButton::clicked, &m_model, qOverload<>(&OrganizerModel::analyze));
    m_emptyState = new EmptyStateView(
        Feature::organizer, L("Let's tidy up"),
        L("Analyze your authorized folders to see how files could be sorted and which ones you could delete. "
          "Analysis only reads; nothing changes until you confirm."),
        {m_analyze}, m_content);
    m_content->addWidget(m_emptyState);
    // m_content must exist by now, as makeTabs uses it as the parent of the tab area.
    m_tabs = makeTabs();
    m_content->addWidget(m_tabs);
    column->addWidget(m_content, 1);

    connect(&m_model, &OrganizerModel::phaseChanged, this, &OrganizerView::refresh);
    connect(&m_model, &OrganizerModel::lastBatchChanged, this, &OrganizerView::refreshHeader);
    // Progress touches only the progress view and the header; a full refresh here would rebuild
    // the folder chips at every step.
    connect(&m_model, &OrganizerModel::progressChanged, this, [this] {
        m_progress->setProgress(m_model.progress());
        refreshHeader();
    });
    // A new report needs showReport rather than refresh, because the summary and the disk map are
    // filled there; it ends with a full refresh itself.
    connect(&m_model, &OrganizerModel::reportChanged, this, &OrganizerView::showReport);
    connect(&m_model, &OrganizerModel::selectionChanged, this, &OrganizerView::refreshOptions);
    connect(&m_model, &OrganizerModel::messagesChanged, this, &OrganizerView::refreshBanners);
    connect(&m_app, &AppServices::settingsChanged, this, &OrganizerView::refresh);
    m_progress->setProgress(m_model.progress());
    showReport();
    refreshBanners();
}

// Stacks two alternative pages, the notice without folders and the folder options, and puts the
// progress view below them. This only lays them out: the current page, the chips, the check mark,
// the rules caption and the visibility come from refreshOptions.
QWidget* OrganizerView::makeOptions()
{
    auto* area = new QWidget(this);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(20, 0, 20, 14);
    column->setSpacing(10);

    m_optionsStack = new QStackedWidget(area);
    // Without authorised folders: the notice and the ways to add them.
    m_noFolders = new QWidget(m_optionsStack);
    auto* noFolders = new QHBoxLayout(m_noFolders);
    noFolders->setContentsMargins(0, 0, 0, 0);
    noFolders->setSpacing(8);
    auto* question = new SymbolView(QStringLiteral("folder.badge.questionmark"), 16, m_noFolders);
    question->setTint(SystemColor::orange());
    noFolders->addWidget(question);
    noFolders->addWidget(plainLabel(L("No folders are authorized yet."), TextStyle::body, m_noFolders));
    noFolders->addStretch(1);
    auto* addAll = new AddAllFoldersButton(m_app, m_noFolders);
    noFolders->addWidget(addAll);
    auto* choose = new QPushButton(L("Choose Folders…"), m_noFolders);
    choose->setFlat(true);
    // Folders are chosen in the settings window; a change there comes back through
    // settingsChanged, and refreshOptions then swaps the page.
    connect(choose, &QPushButton::clicked, &m_app, &AppServices::requestSettingsWindow);
    noFolders->addWidget(choose);
    m_optionsStack->addWidget(m_noFolders);

    m_folderOptions = new QWidget(m_optionsStack);
    auto* rows = new QVBoxLayout(m_folderOptions);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    QLabel* folders = plainLabel(L("Folders:"), TextStyle::callout, m_folderOptions, QFont::DemiBold);
    makeSecondary(folders);
    folderRow->addWidget(folders);
    // Many chips can be wider than the window. The scroll area keeps their total width from
    // becoming the least width of the page.
    auto* scroll = new QScrollArea(m_folderOptions);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* chips = new QWidget(scroll);
    m_chipRow = new QHBoxLayout(chips);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(6);
    // The stretch stays last: refreshOptions inserts the chips at positions counted from 0, in
    // front of it, so they gather at the start of the row.
    m_chipRow->addStretch(1);
    scroll->setWidget(chips);
    // No real chip exists yet, so a throwaway one without text gives the height of the row.
    scroll->setFixedHeight(FolderChip(QString(), false, QString()).sizeHint().height() + 2);
    folderRow->addWidget(scroll, 1);
    folderRow->addWidget(new AddAllFoldersButton(m_app, m_folderOptions));
    rows->addLayout(folderRow);

    auto* settingsRow = new QHBoxLayout;
    settingsRow->setSpacing(14);
    m_duplicates = new QCheckBox(L("Also find exact duplicates (slower)"), m_folderOptions);
    m_duplicates->setToolTip(L("Reads file contents to find files that are exactly the same"));
    // toggled also fires for changes made in code, which is why refreshOptions blocks signals
    // while it sets the box from the model.
    connect(m_duplicates, &QCheckBox::toggled, &m_model, &OrganizerModel::setFindDuplicates);
    settingsRow->addWidget(m_duplicates);
    m_rules = symbolButton(QString(), QStringLiteral("list.bullet.indent"), m_folderOptions);
    m_rules->setToolTip(L("Your own sorting rules, applied before sorting by type"));
    connect(m_rules, &QPushButton::clicked, this, &OrganizerView::openRules);
    settingsRow->addWidget(m_rules);
    settingsRow->addStretch(1);
    rows->addLayout(settingsRow);
    // A line of its own: beside the switches a narrow window left it no room.
    auto* safetyRow = new QHBoxLayout;
    safetyRow->setSpacing(6);
    auto* lock = new SymbolView(QStringLiteral("lock.shield.fill"), 12, m_folderOptions);
    lock->setTint(palette().color(QPalette::PlaceholderText));
    safetyRow->addWidget(lock, 0, Qt::AlignTop);
    QLabel* safety = plainLabel(L("Only loose files are sorted. System folders, apps and projects are never touched."),
                                TextStyle::caption, m_folderOptions);
    makeSecondary(safety);
    // Wraps rather than widening the page (a longer translation would squeeze the sidebar).
    safety->setWordWrap(true);
    safetyRow->addWidget(safety, 1);
    rows->addLayout(safetyRow);
    m_optionsStack->addWidget(m_folderOptions);
    column->addWidget(m_optionsStack);

    m_progress = new AnalysisProgressView(area);
    column->addWidget(m_progress);
    return area;
}

QWidget* OrganizerView::makeTabs()
{
    auto* area = new QWidget(m_content);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(16, 10, 16, 10);
    m_tabBar = new QTabBar(area);
    m_tabBar->setAccessibleName(L("View"));
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    // Five tabs without text, one for each page added to m_tabStack below and in the same order.
    // refreshTabs gives them captions and hides those without one; its loop must run over the same
    // number.
    for (int i = 0; i < 5; ++i)
        m_tabBar->addTab(QString());
    barRow->addStretch(1);
    barRow->addWidget(m_tabBar);
    barRow->addStretch(1);
    column->addLayout(barRow);

    m_tabStack = new QStackedWidget(area);
    m_summary = new SummaryTab(m_tabStack);
    m_tabStack->addWidget(m_summary);
    // The map keeps its least height in a low window and scrolls, rather
    // than running under its notes.
    auto* mapScroll = new QScrollArea(m_tabStack);
    mapScroll->setFrameShape(QFrame::NoFrame);
    mapScroll->setWidgetResizable(true);
    mapScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mapHost = new QStackedWidget(mapScroll);
    // An empty placeholder page, shown while there is no disk tree and left behind when showReport
    // removes the map.
    m_mapHost->addWidget(new QWidget(m_mapHost));
    mapScroll->setWidget(m_mapHost);
    m_tabStack->addWidget(mapScroll);
    m_organize = new OrganizerListTab(OrganizerListTab::Kind::moves, m_model, m_tabStack);
    m_cleanup = new OrganizerListTab(OrganizerListTab::Kind::candidates, m_model, m_tabStack);
    m_junk = new OrganizerListTab(OrganizerListTab::Kind::junk, m_model, m_tabStack);
    // The three lists share one set of handlers, so a request is confirmed the same way whichever
    // tab sends it.
    for (OrganizerListTab* tab : {m_organize, m_cleanup, m_junk}) {
        m_tabStack->addWidget(tab);
        connect(tab, &OrganizerListTab::previewRequested, this, &OrganizerView::openPreview);
        connect(tab, &OrganizerListTab::fileTrashRequested, this, &OrganizerView::confirmFile);
        connect(tab, &OrganizerListTab::junkTrashRequested, this, &OrganizerView::confirmJunk);
        connect(tab, &OrganizerListTab::applyRequested, this, &OrganizerView::confirmMoves);
        connect(tab, &OrganizerListTab::trashRequested, this, &OrganizerView::confirmTrash);
    }
    column->addWidget(m_tabStack, 1);
    // Connected only after the tabs are added: the first addTab already makes a tab current and
    // emits currentChanged, and setTab would then use m_tabStack before it exists. An index of -1
    // means no current tab and must not be cast to Tab.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            setTab(Tab(index));
    });
    return area;
}

// Keeps m_tab, the bar and the page stack together. The Tab values serve directly as indexes into
// both, so the enum, the tabs and the pages must keep one order. The blocker stops setCurrentIndex
// from coming back here through currentChanged.
void OrganizerView::setTab(Tab tab)
{
    m_tab = tab;
    const QSignalBlocker block(m_tabBar);
    m_tabBar->setCurrentIndex(int(tab));
    m_tabStack->setCurrentIndex(int(tab));
}

// Leaves out the banners, the summary and the disk map, which need work only when the messages or
// the report change.
void OrganizerView::refresh()
{
    refreshHeader();
    refreshOptions();
    refreshTabs();
}

void OrganizerView::refreshHeader()
{
    // Progress arrives several times a second: the controls are made again
    // only when what they show changes.
    const HeaderState state{int(m_model.phase()), m_model.phaseText(), m_model.progress().isPaused,
                            m_model.progress().stage == AnalysisProgress::Stage::planning,
                            m_model.lastBatch().has_value(), m_model.report().has_value()};
    // The state must hold each value the switch below reads: phase, phase text, pause, planning,
    // and whether there is a batch and a report. A value used there but missing here would leave
    // old controls on screen.
    if (m_headerState == state)
        return;
    m_headerState = state;
    // A click on one of these buttons can lead back here while its signal is still being
    // delivered, so the widgets are deleted later, not at once. Hiding them frees their place in
    // the row until then.
    for (QWidget* widget : std::as_const(m_controlWidgets)) {
        widget->hide();
        widget->deleteLater();
    }
    m_controlWidgets.clear();
    auto add = [this](QWidget* widget) {
        m_controlsRow->addWidget(widget);
        m_controlWidgets.append(widget);
    };
    switch (m_model.phase()) {
    case OrganizerModel::Phase::idle:
        if (m_model.lastBatch()) {
            QPushButton* undo =
                symbolButton(L("Undo Last Organization"), QStringLiteral("arrow.uturn.backward"), m_controls);
            undo->setToolTip(L("Move the files from the last applied organization back to where they were"));
            connect(undo, &QPushButton::clicked, &m_model, &OrganizerModel::undoLastBatch);
            add(undo);
        }
        // Without a report the empty state offers its own Analyze button, so the header has one
        // only for a repeat.
        if (m_model.report()) {
            auto* again = new PrimaryButton(L("Analyze Again"), m_controls);
            again->setIcon(SymbolIcon::icon(QStringLiteral("magnifyingglass"), Brand::navy));
            connect(again, &QPushButton::clicked, &m_model, qOverload<>(&OrganizerModel::analyze));
            add(again);
        }
        break;
    case OrganizerModel::Phase::analyzing: {
        QPushButton* pause = nullptr;
        if (m_model.progress().isPaused) {
            pause = symbolButton(L("Resume"), QStringLiteral("play.fill"), m_controls);
            connect(pause, &QPushButton::clicked, &m_model, &OrganizerModel::resume);
        } else {
            pause = symbolButton(L("Pause"), QStringLiteral("pause.fill"), m_controls);
            // Pausing is off during planning. The planning flag in HeaderState has the button made
            // again when that stage begins or ends.
            pause->setEnabled(m_model.progress().stage != AnalysisProgress::Stage::planning);
            connect(pause, &QPushButton::clicked, &m_model, &OrganizerModel::pause);
        }
        add(pause);
        auto* cancel = new QPushButton(L("Cancel"), m_controls);
        connect(cancel, &QPushButton::clicked, &m_model, &OrganizerModel::cancel);
        add(cancel);
        break;
    }
    case OrganizerModel::Phase::applying: {
        auto* spinner = new QProgressBar(m_controls);
        // An equal minimum and maximum turn the bar into a busy indicator without a percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(spinnerWidth);
        spinner->setMaximumHeight(8);
        add(spinner);
        QLabel* text = plainLabel(m_model.phaseText(), TextStyle::caption, m_controls);
        makeSecondary(text);
        add(text);
        break;
    }
    }
}

// Gives the texts in the order the controls were added. The busy bar is neither button nor label
// and is skipped, so while applying the list holds just the phase text.
QStringList OrganizerView::headerTexts() const
{
    QStringList texts;
    for (QWidget* widget : m_controlWidgets) {
        if (auto* button = qobject_cast<QPushButton*>(widget))
            texts.append(button->text());
        else if (auto* label = qobject_cast<QLabel*>(widget))
            texts.append(label->text());
    }
    return texts;
}

// Compares the whole text, so the caller must pass the same localized string the button was made
// with. Null when the current controls have no such button.
QPushButton* OrganizerView::headerButton(const QString& text) const
{
    for (QWidget* widget : m_controlWidgets) {
        auto* button = qobject_cast<QPushButton*>(widget);
        if (button && button->text() == text)
            return button;
    }
    return nullptr;
}

void OrganizerView::refreshOptions()
{
    const QStringList roots = authorisedRoots(m_app);
    m_optionsStack->setCurrentWidget(roots.isEmpty() ? m_noFolders : m_folderOptions);
    // A stacked widget asks for room for its largest page; fixing the height to the current page
    // avoids a gap below the shorter one.
    m_optionsStack->setFixedHeight(m_optionsStack->currentWidget()->sizeHint().height());

    // The roots and the choice may both have changed, so the chips are made anew. A chip's own
    // click can lead here through chooseFolder and the model, hence deleteLater rather than a
    // delete inside its signal.
    for (FolderChip* chip : std::as_const(m_chips)) {
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    const QSet<QString>& chosen = m_model.selectedRoots();
    const QString home = QDir::homePath();
    int position = 0;
    for (const QString& root : roots) {
        // With roots A, B and C, an empty choice shows all three chips on, while the choice {B}
        // shows only B on.
        auto* chip = new FolderChip(root, chosen.isEmpty() || chosen.contains(root), home, m_chipRow->parentWidget());
        connect(chip, &QAbstractButton::clicked, this, [this, root] { chooseFolder(root); });
        m_chipRow->insertWidget(position++, chip);
        m_chips.append(chip);
    }

    {
        // Without the blocker, showing the model's value would emit toggled and call
        // setFindDuplicates from a mere refresh.
        const QSignalBlocker block(m_duplicates);
        m_duplicates->setChecked(m_model.findDuplicates());
    }
    m_rules->setText(OrganizerTexts::rulesButton(m_app.settings().organizerRules));
    m_progress->setVisible(m_model.phase() == OrganizerModel::Phase::analyzing);
    // The empty state's button needs folders to read and an idle model. The progress view shows
    // only while analyzing; applying has its busy bar in the header.
    m_analyze->setVisible(!roots.isEmpty() && m_model.isIdle());
}

bool OrganizerView::showsNoFolders() const
{
    return m_optionsStack->currentWidget() == m_noFolders;
}

void OrganizerView::chooseFolder(const QString& root)
{
    QSet<QString> chosen = m_model.selectedRoots();
    // An empty choice means every folder: make that explicit before changing it.
    if (chosen.isEmpty()) {
        const QStringList roots = authorisedRoots(m_app);
        chosen = QSet<QString>(roots.cbegin(), roots.cend());
    }
    // With roots A, B and C and an empty choice, a click on B starts from all three and leaves {A,
    // C}. Removing the last chosen root gives the empty set, which reads as every folder again.
    if (chosen.contains(root))
        chosen.remove(root);
    else
        chosen.insert(root);
    // The chip is not changed here; refreshOptions rebuilds the row from the model's choice on
    // selectionChanged.
    m_model.setSelectedRoots(chosen);
}

void OrganizerView::refreshBanners()
{
    // The message and the error each come with their own dismiss call, so they can be closed
    // separately.
    m_banners.show(m_model.message(), [this] { m_model.dismissMessage(); },
                   m_model.errorMessage(), [this] { m_model.dismissError(); });
}

void OrganizerView::refreshTabs()
{
    const std::optional<OrganizationReport>& report = m_model.report();
    m_content->setCurrentWidget(report ? m_tabs : static_cast<QWidget*>(m_emptyState));
    // Without a report the tabs are out of sight and m_tab is left alone, so the next report opens
    // on the same tab.
    if (!report)
        return;
    const QStringList captions = OrganizerTexts::tabCaptions(*report);
    // Hiding the current segment would move the bar elsewhere: the page's
    // tab stays what the user chose.
    const QSignalBlocker block(m_tabBar);
    // A report without junk gives four captions, so index 4 is hidden and gets an empty text; with
    // junk all five are shown.
    for (int i = 0; i < 5; ++i) {
        const bool shown = i < captions.size();
        // Set only when it changes: a tab bar that is not on screen yet
        // forgets the layout its new texts still need when a tab is given
        // the visibility it already has, and then keeps the size of its
        // empty tabs (one tab between scroll arrows) until its texts change
        // again in view.
        if (m_tabBar->isTabVisible(i) != shown)
            m_tabBar->setTabVisible(i, shown);
        // "&" would mark a shortcut letter.
        m_tabBar->setTabText(i, shown ? QString(captions[i]).replace(u'&', QStringLiteral("&&")) : QString());
    }
    // Changing the visibility may have moved the bar's current index, so bar and page are set back
    // to m_tab. The blocker inside setTab nests with the one above: on leaving, it restores the
    // blocked state it found.
    setTab(m_tab);
}

void OrganizerView::showReport()
{
    const std::optional<OrganizationReport>& report = m_model.report();
    if (report)
        m_summary->setReport(*report);
    // A new tree starts at its root: the map is made afresh for it.
    if (m_diskMap) {
        // removeWidget only takes the map out of the stack; it stays a child of the host until
        // deleteLater takes effect. It is hidden for that time, and m_diskMap is cleared so that
        // nothing here uses it again.
        m_mapHost->removeWidget(m_diskMap);
        m_diskMap->hide();
        m_diskMap->deleteLater();
        m_diskMap = nullptr;
    }
    // The condition tests whether the optional holds a tree; without one the host stays on its
    // placeholder page.
    if (const std::optional<SizeNode>& tree = m_model.diskTree()) {
        m_diskMap = new DiskMapView(*tree, [this](const QString& path) { openPreview(path); }, m_mapHost);
        m_mapHost->addWidget(m_diskMap);
        m_mapHost->setCurrentWidget(m_diskMap);
    }
    // Comes last, so the tabs appear with the summary and the map already filled.
    refresh();
}

bool OrganizerView::showsTabs() const
{
    return m_content->currentWidget() == m_tabs;
}

// Reads back what the bar shows: hidden tabs are skipped and the doubling of "&" from refreshTabs
// is undone, so "Junk && caches" comes out as "Junk & caches". Empty while the empty state is
// showing.
QStringList OrganizerView::tabCaptions() const
{
    QStringList captions;
    if (!showsTabs())
        return captions;
    for (int i = 0; i < m_tabBar->count(); ++i) {
        if (m_tabBar->isTabVisible(i))
            captions.append(m_tabBar->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&")));
    }
    return captions;
}

void OrganizerView::openConfirmation(const QString& title, const QString& message, const QString& confirm,
                                     bool destructive, std::function<void()> action)
{
    // One confirmation at a time: a further request is dropped together with its action, not
    // queued.
    if (m_dialog)
        return;
    // Accept role for the confirming button too: a destructive role would
    // leave the dialog open.
    m_dialog = new MessageDialog(title, message,
                                 {{L("Cancel"), QDialogButtonBox::RejectRole}, {confirm, QDialogButtonBox::AcceptRole}},
                                 this);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (destructive) {
        if (QPushButton* button = m_dialog->button(confirm)) {
            QPalette red = button->palette();
            red.setColor(QPalette::ButtonText, SystemColor::red());
            button->setPalette(red);
        }
    }
    // The answer is compared with the confirming button's text, so Cancel runs nothing. confirm
    // and action are captured by value because this function has returned by the time the answer
    // comes.
    connect(m_dialog, &MessageDialog::answered, this, [this, confirm, action](const QString& answer) {
        // Cleared before the action runs, so an action that leads to another confirmation is not
        // turned away by the check at the top.
        m_dialog = nullptr;
        if (answer == confirm)
            action();
    });
    // open() returns at once instead of waiting for the answer, so nothing after a call to
    // openConfirmation may assume that the action has run.
    m_dialog->open();
}

void OrganizerView::confirmMoves()
{
    // The count keeps an empty selection from opening a dialog and is also the number in its text.
    // The action passes no list, as the model works from its own selection.
    const qsizetype count = m_model.selectedMoveCount();
    if (count == 0)
        return;
    const OrganizerTexts::Confirmation text = OrganizerTexts::moves(count);
    openConfirmation(text.title, text.message, text.confirm, text.destructive,
                     [this] { m_model.applySelectedMoves(); });
}

void OrganizerView::confirmTrash()
{
    const qsizetype count = m_model.selectedCandidateCount();
    if (count == 0)
        return;
    // The byte total appears on the confirming button, and the destructive flag of this text turns
    // that button's caption red.
    const OrganizerTexts::Confirmation text = OrganizerTexts::trashCandidates(count, m_model.selectedTrashBytes());
    openConfirmation(text.title, text.message, text.confirm, text.destructive, [this] { m_model.trashSelected(); });
}

// The file is copied into the action, since the reference belongs to the sender and may no longer
// be valid when the answer comes.
void OrganizerView::confirmFile(const ScannedFile& file)
{
    const OrganizerTexts::Confirmation text = OrganizerTexts::trashFile(file);
    openConfirmation(text.title, text.message, text.confirm, text.destructive,
                     [this, file] { m_model.trashFile(file); });
}

void OrganizerView::confirmJunk(const QList<JunkItem>& items)
{
    // An empty list would ask about 0 items, so it ends here. Otherwise the action carries a copy
    // of the same items that the text counts and sums.
    if (items.isEmpty())
        return;
    const OrganizerTexts::Confirmation text = OrganizerTexts::trashJunk(items);
    openConfirmation(text.title, text.message, text.confirm, text.destructive,
                     [this, items] { m_model.trashJunk(items); });
}

// Null while no confirmation is open.
MessageDialog* OrganizerView::confirmation() const
{
    return m_dialog.data();
}

RulesEditorView* OrganizerView::rulesSheet() const
{
    return m_rulesSheet.data();
}

FilePreviewWindow* OrganizerView::preview() const
{
    return m_preview.data();
}

void OrganizerView::openRules()
{
    // Nothing here resets m_rulesSheet when the sheet closes and deletes itself, so the member
    // must be a pointer that clears on its own, as QPointer does. Otherwise the next call would
    // raise a deleted sheet.
    if (m_rulesSheet) {
        m_rulesSheet->raise();
        return;
    }
    m_rulesSheet = new RulesEditorView(m_app, this);
    m_rulesSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_rulesSheet->setWindowModality(Qt::WindowModal);
    m_rulesSheet->open();
}

// Only Organize and Clean up supply a list of paths. The other tabs give an empty one, which makes
// openPreview fall back to the single file.
QStringList OrganizerView::previewItems() const
{
    if (!m_model.report())
        return {};
    switch (m_tab) {
    case Tab::organize: return m_organize->listModel()->itemPaths();
    case Tab::cleanup: return m_cleanup->listModel()->itemPaths();
    default: return {};
    }
}

void OrganizerView::openPreview(const QString& path)
{
    // An open preview window is used again for the next file. It deletes itself on closing, so
    // m_preview has to become null by itself for this test to work.
    if (!m_preview) {
        m_preview = new FilePreviewWindow(this);
        m_preview->setAttribute(Qt::WA_DeleteOnClose);
    }
    QStringList items = previewItems();
    // The path to show must be in the list handed over: a file clicked in the disk map is in no
    // tab's list and gets one holding just itself.
    if (!items.contains(path))
        items = {path};
    m_preview->show(items, path);
}

} // namespace velmora::app
