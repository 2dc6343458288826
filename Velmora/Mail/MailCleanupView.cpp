/*
 * Builds the mail clean-up page and keeps it in step with MailModel. Buttons that scan, select or
 * delete call the model, some of them after a confirmation dialog, and the model's signals lead
 * back to the refresh methods, which read its phase, report and selection again. One stack shows
 * the start page, the results or the Trash, chosen from m_showTrash and whether a report exists.
 * The refresh methods reach into both the header and the result page, so both must be built before
 * the first refresh. MailListModel supplies the rows, and this page tells it when to reload.
 */
#include "Mail/MailCleanupView.h"

#include "AppModel/AppServices.h"
#include "Design/Brand.h"
#include "Design/EmptyStateView.h"
#include "Design/Feature.h"
#include "Design/FeatureIcon.h"
#include "Design/MessageDialog.h"
#include "Design/NoticeBanner.h"
#include "Design/PrimaryButton.h"
#include "Design/StatTile.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Mail/IMAPClient.h"
#include "Mail/MailModel.h"
#include "Mail/MailRowDelegate.h"
#include "Mail/MailTrashView.h"
#include "Mail/MailViewParts.h"
#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/Localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

constexpr int accountIconSize = 44;
constexpr int progressBarWidth = 120;
// The bar counts in thousandths of the scan, so its range stays the same for a mailbox of any
// size.
constexpr int progressSteps = 1000;

using Kind = MailModel::Phase::Kind;

// Pairs each tab with its list mode. Trash has no tab here, because MailTrashView shows it on a
// page of its own.
MailListModel::Mode modeOf(MailCleanupView::Tab tab)
{
    switch (tab) {
    case MailCleanupView::Tab::categories: return MailListModel::Mode::categories;
    case MailCleanupView::Tab::senders: return MailListModel::Mode::senders;
    case MailCleanupView::Tab::large: return MailListModel::Mode::large;
    case MailCleanupView::Tab::old: return MailListModel::Mode::old;
    }
    // Reached only by a value outside the enum, which is possible because the tab bar's index is
    // cast to Tab unchecked.
    return MailListModel::Mode::categories;
}

} // namespace

// Builds the widgets first, connects the model next and refreshes last. The lambdas are connected
// with this as context, so Qt drops them when the page is destroyed, even though the model and the
// services may live on.
MailCleanupView::MailCleanupView(MailModel& model, AppServices& app, QWidget* parent)
    : QWidget(parent), m_model(model), m_app(app)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(MailViewParts::divider(this));

    m_banners = new CleanupPage::BannerColumn(8, this);
    column->addWidget(m_banners);

    m_stack = new QStackedWidget(this);
    m_readyScan = new PrimaryButton(L("Scan Mailbox"), this);
    m_readyScan->setIcon(SymbolIcon::icon(QStringLiteral("magnifyingglass"), Brand::navy));
    // This button can call the model directly: its page is shown only while the Trash is hidden,
    // so there is no view to switch first, unlike in scanFromHeader.
    connect(m_readyScan, &QPushButton::clicked, &m_model, &MailModel::scan);
    m_ready = new EmptyStateView(Feature::mail, L("Ready to Scan"),
                                 L("Scanning reads only sender, subject, date and size. Nothing is changed in your "
                                   "mailbox until you confirm."),
                                 {m_readyScan}, m_stack);
    m_stack->addWidget(m_ready);
    m_results = makeResults();
    m_stack->addWidget(m_results);
    m_trash = new MailTrashView(m_model, m_stack);
    connect(m_trash, &MailTrashView::deleteRequested, this, &MailCleanupView::confirmPermanent);
    m_stack->addWidget(m_trash);
    column->addWidget(m_stack, 1);

    // The phase decides more than the header: refreshContent also enables the start page's scan
    // button and, through refreshSelection, the move button, which both need an idle model.
    connect(&m_model, &MailModel::phaseChanged, this, [this] {
        refreshHeader();
        refreshContent();
    });
    connect(&m_model, &MailModel::foldersChanged, this, &MailCleanupView::refreshHeader);
    // The rows are copies taken from the report, so a new report needs a full reload and not just
    // new check states.
    connect(&m_model, &MailModel::reportChanged, this, [this] {
        reloadList();
        refreshContent();
    });
    // A selection change leaves the rows as they are. Announcing only their states avoids a model
    // reset, which would close the open groups.
    connect(&m_model, &MailModel::selectionChanged, this, [this] {
        m_listModel->refreshStates();
        refreshSelection();
    });
    connect(&m_model, &MailModel::trashChanged, this, &MailCleanupView::refreshContent);
    connect(&m_model, &MailModel::messagesChanged, this, &MailCleanupView::refreshBanners);
    connect(&m_app, &AppServices::settingsChanged, this, [this] {
        refreshHeader();
        m_listModel->refreshStates();
        m_list->viewport()->update();
    });
    // The signals only tell of later changes, so the state the model already has must be read once
    // here.
    refreshHeader();
    refreshBanners();
    refreshContent();
}

// Creates the header widgets without their changing texts and states. The status widgets and the
// idle buttons share one row, and refreshHeader shows or hides them by phase.
QWidget* MailCleanupView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(12);
    row->addWidget(new FeatureIcon(Feature::mail, accountIconSize, header));
    auto* account = new QVBoxLayout;
    account->setSpacing(2);
    m_email = plainLabel(QString(), TextStyle::title3, header, QFont::Bold);
    m_host = plainLabel(QString(), TextStyle::caption, header);
    makeSecondary(m_host);
    account->addWidget(m_email);
    account->addWidget(m_host);
    row->addLayout(account);
    row->addStretch(1);

    m_folderButton = new QToolButton(header);
    m_folderButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_folderButton->setPopupMode(QToolButton::InstantPopup);
    m_folderButton->setIcon(SymbolIcon::icon(QStringLiteral("folder"), palette().color(QPalette::Text)));
    m_folderMenu = new QMenu(m_folderButton);
    m_folderButton->setMenu(m_folderMenu);
    row->addWidget(m_folderButton);

    m_scanProgress = new QProgressBar(header);
    m_scanProgress->setRange(0, progressSteps);
    m_scanProgress->setTextVisible(false);
    m_scanProgress->setFixedWidth(progressBarWidth);
    row->addWidget(m_scanProgress);
    m_spinner = new QProgressBar(header);
    // An empty range makes QProgressBar show a busy animation instead of a position.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(36, 8);
    row->addWidget(m_spinner);
    m_status = plainLabel(QString(), TextStyle::caption, header);
    QFont digits = m_status->font();
    digits.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    m_status->setFont(digits);
    makeSecondary(m_status);
    row->addWidget(m_status);
    m_cancel = new QPushButton(L("Cancel"), header);
    connect(m_cancel, &QPushButton::clicked, &m_model, &MailModel::cancelTask);
    row->addWidget(m_cancel);

    m_trashToggle = new QPushButton(SymbolIcon::icon(QStringLiteral("trash"), palette().color(QPalette::Text)),
                                    L("Trash"), header);
    m_trashToggle->setCheckable(true);
    m_trashToggle->setToolTip(L("Show the e-mails in your mailbox Trash and delete them permanently"));
    // Connected to clicked and not to toggled, because refreshHeader calls setChecked on this
    // button. With toggled, that call would run setShowTrash again from inside a refresh.
    connect(m_trashToggle, &QPushButton::clicked, this, &MailCleanupView::setShowTrash);
    row->addWidget(m_trashToggle);
    m_scan = new PrimaryButton(L("Scan Mailbox"), header);
    m_scan->setIcon(SymbolIcon::icon(QStringLiteral("magnifyingglass"), Brand::navy));
    connect(m_scan, &QPushButton::clicked, this, &MailCleanupView::scanFromHeader);
    row->addWidget(m_scan);

    m_signOut = new QPushButton(L("Sign Out…"), header);
    connect(m_signOut, &QPushButton::clicked, this, &MailCleanupView::confirmSignOut);
    row->addWidget(m_signOut);
    return header;
}

// Builds the result page: tiles, tab row, list and footer. The numbers stay empty until
// refreshContent and refreshSelection fill them.
QWidget* MailCleanupView::makeResults()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The order is fixed by use: refreshContent writes tiles 0 to 3 by index, and refreshSelection
    // writes tile 4.
    m_tiles = {
        new StatTile(L("E-mails"), QString(), QStringLiteral("envelope.fill"), colors(Feature::mail)[1], page),
        new StatTile(L("Total size"), QString(), QStringLiteral("internaldrive.fill"), SystemColor::purple(), page),
        new StatTile(L("Unread"), QString(), QStringLiteral("envelope.badge.fill"), SystemColor::blue(), page),
        new StatTile(L("Senders"), QString(), QStringLiteral("person.2.fill"), SystemColor::teal(), page),
        new StatTile(L("Selected to delete"), QString(), QStringLiteral("trash.fill"), SystemColor::red(), page),
    };
    column->addLayout(CleanupPage::tileRow(m_tiles, MailViewParts::tileSpacing, MailViewParts::tileMargins));

    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(16, 8, 16, 8);
    m_tabs = new QTabBar(page);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    // The tabs must follow the order of the Tab enum, since indexes and enum values are cast to
    // each other. Their texts are set in refreshContent because two of them hold counts.
    for (int i = 0; i < 4; ++i)
        m_tabs->addTab(QString());
    // Connected only after the tabs are added. QTabBar reports the first added tab as a change of
    // the current one, and setTab would then use m_listModel before it exists.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { setTab(Tab(index)); });
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);
    column->addLayout(tabRow);

    m_list = MailViewParts::makeList(page);
    // A view does not own its model, so the list is made the parent and both go away together.
    m_listModel = new MailListModel(m_model, modeOf(m_tab), m_list);
    m_list->setModel(m_listModel);
    // This relies on makeList installing a MailRowDelegate. With another delegate the cast gives
    // null and groups would not open through this signal.
    connect(qobject_cast<MailRowDelegate*>(m_list->itemDelegate()), &MailRowDelegate::toggleRequested, m_list,
            [this](const QModelIndex& index) { m_list->setExpanded(index, !m_list->isExpanded(index)); });
    column->addWidget(m_list, 1);
    column->addWidget(MailViewParts::divider(page));

    QHBoxLayout* footer = MailViewParts::footerRow();
    m_selectNone = new QPushButton(L("Select None"), page);
    // Only the model is told. The check boxes and the footer follow when selectionChanged arrives.
    connect(m_selectNone, &QPushButton::clicked, this, [this] { m_model.setSelectedIDs({}); });
    m_selection = CleanupPage::selectionLabel(page);
    m_move = CleanupPage::destructiveButton(L("Move to Trash…"), page);
    connect(m_move, &QPushButton::clicked, this, &MailCleanupView::confirmMove);
    CleanupPage::fillFooter(footer, {m_selectNone}, m_selection, m_move);
    column->addLayout(footer);
    return page;
}

// Asks for the folders at every show event, which Qt also sends when a minimised window is
// restored, not just on the first opening.
void MailCleanupView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model.loadFolders();
}

// Reads the answer from the stack itself, so it tells what is on screen and not what the flags
// would choose at the next refresh.
MailCleanupView::Content MailCleanupView::content() const
{
    if (m_stack->currentWidget() == m_trash)
        return Content::trash;
    return m_stack->currentWidget() == m_ready ? Content::ready : Content::results;
}

// Serves both code and clicks on the tab bar. When called from code, setCurrentIndex emits
// currentChanged at once and this method runs a second time inside the first; that inner call
// finds the index equal and sets the mode, and the outer setMode then returns early.
void MailCleanupView::setTab(Tab tab)
{
    m_tab = tab;
    if (m_tabs->currentIndex() != int(tab))
        m_tabs->setCurrentIndex(int(tab));
    // A new mode resets the list without going through reloadList, so the groups of the new tab
    // start closed.
    m_listModel->setMode(modeOf(tab));
    // Only these two tabs have child rows, so only they need room for the expand arrows.
    m_list->setRootIsDecorated(tab == Tab::categories || tab == Tab::senders);
}

// Reads the Trash only while the model has no Trash report. Showing it again later uses the report
// already there.
void MailCleanupView::setShowTrash(bool show)
{
    m_showTrash = show;
    if (show && !m_model.trashReport())
        m_model.loadTrash();
    refreshHeader();
    refreshContent();
}

void MailCleanupView::scanFromHeader()
{
    // Leaves the Trash before the scan starts, so that refreshContent picks the results or the
    // start page.
    m_showTrash = false;
    refreshContent();
    m_model.scan();
}

// Resetting a model makes QTreeView forget its open rows, and row numbers may mean other groups
// afterwards. The keys are therefore collected before the reload and looked up again after it. A
// group that is gone gives an invalid index and is skipped, and the flat tabs have nothing to
// keep.
void MailCleanupView::reloadList()
{
    // Open sections and senders stay open while they are still listed.
    QStringList open;
    for (int row = 0; row < m_listModel->rowCount(); ++row) {
        const QModelIndex index = m_listModel->index(row, 0);
        if (m_list->isExpanded(index))
            open.append(m_listModel->groupKey(index));
    }
    m_listModel->reload();
    for (const QString& key : open) {
        const QModelIndex index = m_listModel->groupIndex(key);
        if (index.isValid())
            m_list->setExpanded(index, true);
    }
}

// Rebuilds the menu from scratch. QMenu::clear deletes the actions it owns, and their connections
// go with them, so repeated calls do not stack up handlers.
void MailCleanupView::refreshFolderMenu()
{
    m_folderMenu->clear();
    const QList<IMAPParser::Mailbox> folders = IMAPClient::inMenuOrder(IMAPClient::scannableMailboxes(m_model.folders()));
    if (folders.isEmpty()) {
        // A disabled entry keeps the menu from being empty until folders are known.
        QAction* loading = m_folderMenu->addAction(L("Loading folders…"));
        loading->setEnabled(false);
        return;
    }
    const QStringList chosen = m_model.foldersToScan();
    for (const IMAPParser::Mailbox& folder : folders) {
        QAction* action = m_folderMenu->addAction(folder.name);
        action->setCheckable(true);
        // The check mark is set before toggled is connected, so filling the menu does not call
        // setFolder. Folders are matched by rawName, while the user sees name.
        action->setChecked(chosen.contains(folder.rawName));
        action->setData(folder.rawName);
        const QString rawName = folder.rawName;
        connect(action, &QAction::toggled, this, [this, rawName](bool on) { m_model.setFolder(rawName, on); });
    }
}

// Sets the header from the account, the phase and the folder choice. An idle phase shows the Trash
// toggle and the scan button, a scan shows the bar and Cancel, and other work shows the spinner.
// Without a saved account both account labels are blank.
void MailCleanupView::refreshHeader()
{
    const auto& account = m_app.settings().mailAccount;
    m_email->setText(account ? account->email : QString());
    m_host->setText(account ? account->host : QString());
    const MailModel::Phase& phase = m_model.phase();
    const bool idle = phase.isIdle();
    m_folderButton->setText(L("Folders (%@)", {m_model.foldersToScan().size()}));
    m_folderButton->setEnabled(idle);
    refreshFolderMenu();

    const bool scanning = phase.kind == Kind::scanning;
    m_scanProgress->setVisible(scanning);
    m_cancel->setVisible(scanning);
    // A total below 1 gives 0 and avoids a division by zero. The product is taken in 64 bits
    // because done times 1000 can pass the 32-bit limit. With 250 of 2000 done, the value is 250 *
    // 1000 / 2000 = 125.
    m_scanProgress->setValue(phase.total < 1 ? 0 : int(qint64(phase.done) * progressSteps / phase.total));
    m_spinner->setVisible(!idle && !scanning);
    QString status;
    if (scanning)
        status = L("%@: %@ of %@", {phase.folder, phase.done, phase.total});
    else if (phase.kind == Kind::deleting)
        status = Ln("Moving %@ e-mails to the Trash…", phase.count, {phase.count});
    else if (phase.kind == Kind::deletingPermanently)
        status = Ln("Deleting %@ e-mails permanently…", phase.count, {phase.count});
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    m_trashToggle->setVisible(idle);
    m_trashToggle->setChecked(m_showTrash);
    m_scan->setVisible(idle);
    m_scan->setText(m_model.report() ? L("Scan Again") : L("Scan Mailbox"));
    m_signOut->setEnabled(idle);
}

// Closing a banner clears the text in the model instead of hiding the widget, so a later refresh
// does not bring the old notice back.
void MailCleanupView::refreshBanners()
{
    m_banners->showNotices(m_model.message(), [this] { m_model.setMessage(std::nullopt); },
                           m_model.errorMessage(), [this] { m_model.setErrorMessage(std::nullopt); });
}

// Chooses the visible page and fills in the report's numbers. The Trash wins over a report, and
// without either the start page shows.
void MailCleanupView::refreshContent()
{
    const auto& report = m_model.report();
    if (m_showTrash)
        m_stack->setCurrentWidget(m_trash);
    else
        m_stack->setCurrentWidget(report ? m_results : static_cast<QWidget*>(m_ready));
    m_readyScan->setEnabled(m_model.phase().isIdle());
    // Repeated from refreshHeader because reportChanged runs only this method, and the label
    // depends on the report.
    m_scan->setText(report ? L("Scan Again") : L("Scan Mailbox"));
    // Called before the early return, so that the footer and the move button are also updated when
    // there is no report.
    refreshSelection();
    if (!report)
        return;
    m_tiles[0]->setValue(QString::number(report->messages().size()));
    m_tiles[1]->setValue(formatFileBytes(report->totalBytes()));
    m_tiles[2]->setValue(QString::number(report->unreadCount()));
    m_tiles[3]->setValue(QString::number(report->senders().size()));
    m_tabs->setTabText(0, L("Categories"));
    m_tabs->setTabText(1, L("Senders"));
    // These counts cover the whole lists, while the Old list is cut at oldListCap. With 3500 old
    // messages the tab says 3500 and the list has 2000 rows.
    m_tabs->setTabText(2, L("Large (%@)", {report->largeMessages(MailScanReport::largeMessageBytes).size()}));
    m_tabs->setTabText(3, L("Old (%@)", {report->oldMessages(MailScanReport::oldMessageDays,
                                                             QDateTime::currentDateTimeUtc()).size()}));
}

void MailCleanupView::refreshSelection()
{
    const qsizetype chosen = m_model.selected().size();
    const qint64 bytes = m_model.selectedBytes();
    m_tiles[4]->setValue(QString::number(chosen));
    m_selection->setText(L("%@ selected · %@", {chosen, formatFileBytes(bytes)}));
    m_move->setEnabled(chosen > 0 && m_model.phase().isIdle());
}

// Opens one confirmation at a time and ignores a request while another is open. It returns at
// once; run is called later, and only if the user picks the action button.
void MailCleanupView::openConfirmation(const QString& title, const QString& message, const QString& action,
                                       std::function<void()> run)
{
    if (m_dialog)
        return;
    m_dialog = new MessageDialog(title, message,
                                 {{action, QDialogButtonBox::AcceptRole}, {L("Cancel"), QDialogButtonBox::RejectRole}},
                                 this);
    // The dialog deletes itself when closed, and the QPointer then becomes null, which lets the
    // next request through.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (QPushButton* button = m_dialog->button(action)) {
        QPalette destructive = button->palette();
        destructive.setColor(QPalette::ButtonText, SystemColor::red());
        button->setPalette(destructive);
    }
    // The answer arrives as the button's text, so the action text must differ from the Cancel
    // text.
    connect(m_dialog, &MessageDialog::answered, this, [action, run = std::move(run)](const QString& chosen) {
        if (chosen == action)
            run();
    });
    m_dialog->open();
}

MessageDialog* MailCleanupView::confirmation() const
{
    return m_dialog;
}

// The selection is checked here too, because this method is public and can be called while the
// button is disabled. The count and size in the texts are those at the moment of opening.
void MailCleanupView::confirmMove()
{
    if (m_model.selected().isEmpty())
        return;
    openConfirmation(Ln("Move %@ e-mails to the Trash?", m_model.selected().size(), {m_model.selected().size()}),
                     L("They go to the Trash folder of your mailbox, where you can restore them (most providers keep "
                       "them about 30 days). Starred e-mails and senders you keep are never deleted."),
                     L("Move to Trash (%@)", {formatFileBytes(m_model.selectedBytes())}),
                     [this] { m_model.deleteSelected(); });
}

void MailCleanupView::confirmSignOut()
{
    openConfirmation(L("Sign out of this mailbox?"),
                     L("The saved password is removed from the Keychain. Your e-mails are not affected."),
                     L("Sign Out"), [this] { m_model.signOut(); });
}

// Works on the Trash selection, which the model keeps apart from the selection on the result tabs.
// MailTrashView asks for this through deleteRequested.
void MailCleanupView::confirmPermanent()
{
    if (m_model.trashSelected().isEmpty())
        return;
    openConfirmation(
        Ln("Permanently delete %@ e-mails?", m_model.trashSelected().size(), {m_model.trashSelected().size()}),
        L("This cannot be undone. The e-mails are erased from the Trash on the mail server, on every "
          "device. Starred e-mails are kept."),
        L("Delete Permanently (%@)", {formatFileBytes(m_model.trashSelectedBytes())}),
        [this] { m_model.deleteTrashSelectedPermanently(); });
}

} // namespace velmora::app
