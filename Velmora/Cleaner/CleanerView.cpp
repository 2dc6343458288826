/*
 * Builds the cleaner's screen and keeps it in step with CleanerModel. The constructor creates
 * three pages once, for no allowed folders, for no scan yet and for results; afterwards the
 * model's signals lead to refresh(), which picks the page, rebuilds the header controls for the
 * current phase and fills in the results. Buttons call the model or open the confirmation sheet
 * and leave the display alone, so a change becomes visible when the model signals it. Header
 * controls and notes are thrown away and made anew on a refresh, so pointers to them must be reset
 * each time.
 */
#include "Cleaner/CleanerView.h"

#include "AppModel/AppServices.h"
#include "Cleaner/CleanerConfirmSheet.h"
#include "Cleaner/CleanerModel.h"
#include "Cleaner/CleanerRowDelegate.h"
#include "Cleaner/CleanerTexts.h"
#include "Cleaner/CleanerTreeModel.h"
#include "Cleaner/FullDiskAccessNote.h"
#include "Design/AddAllFoldersButton.h"
#include "Design/Brand.h"
#include "Design/AdaptiveGrid.h"
#include "Design/Card.h"
#include "Design/EmptyStateView.h"
#include "Design/Feature.h"
#include "Design/FeatureIcon.h"
#include "Design/NoticeBanner.h"
#include "Design/PrimaryButton.h"
#include "Design/ScreenLayout.h"
#include "Design/SectionTitle.h"
#include "Design/StatTile.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Platform/FileManagerReveal.h"
#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QResizeEvent>
#include <QTreeView>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

constexpr int introMaximumWidth = 860;
// Serves both as the maximum width of the progress column and as the width the folder path is cut
// to, so the two always agree.
constexpr int progressColumnWidth = 260;
constexpr int kindCardMinimumHeight = 92;
// The kind cards stand two side by side while each keeps this width.
constexpr int kindCardMinimumWidth = 300;
constexpr int symbolTile = 34;

// Takes the second colour of the feature, so its colour list must hold at least two.
QColor accent()
{
    return colors(Feature::cleaner)[1];
}

// Meant for layouts that hold widgets directly, as the header row and the notes column do: the
// widgets of a nested layout would not be removed.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so the widget is hidden at once; otherwise the
            // old controls could still show beside the new ones.
            widget->hide();
            // Not deleted directly, because the widget may be the button whose click is being
            // handled: "Scan Again" starts a scan, and the phase change can lead back here.
            widget->deleteLater();
        }
        // takeAt() hands the layout item over to the caller. Deleting it does not delete the
        // widget it refers to.
        delete item;
    }
}

// A card of the introduction's grid: symbol tile, title and explanation.
QWidget* kindCard(const QString& symbol, const QString& title, const QString& explanation, QWidget* parent)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* tile = new QLabel(content);
    tile->setFixedSize(symbolTile, symbolTile);
    tile->setAlignment(Qt::AlignCenter);
    // Drawn at the screen's pixel ratio so that the symbol stays sharp on high-density displays.
    tile->setPixmap(SymbolIcon::pixmap(symbol, 18, accent(), parent->devicePixelRatioF()));
    // The tile's background is the accent colour at an alpha of 33 out of 255, about 13 percent.
    tile->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,33); border-radius: 8px;")
                            .arg(accent().red())
                            .arg(accent().green())
                            .arg(accent().blue()));
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    QLabel* heading = plainLabel(title, TextStyle::headline, content, QFont::DemiBold);
    heading->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(secondaryText(explanation, TextStyle::callout, content));
    column->addStretch(1);
    row->addLayout(column, 1);
    // The qualified name is needed: the variable card is already in scope in its own initializer
    // and hides the function of the same name.
    Card* card = velmora::app::card(content, 14);
    card->setMinimumHeight(kindCardMinimumHeight);
    return card;
}

QWidget* safetyLine(const QString& symbol, const QString& text, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* icon = new SymbolView(symbol, 14, line);
    icon->setTint(accent());
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(secondaryText(text, TextStyle::callout, line), 1);
    return line;
}

} // namespace

// The pages are built before the signals are connected and before the first refresh(), which uses
// widgets from each of them. Since makeResults() creates the tree model, its connections come
// before those of this view, so on a shared signal the list is updated first.
CleanerView::CleanerView(CleanerModel& model, AppServices& app, QWidget* parent)
    : QWidget(parent), m_model(model), m_app(app)
{
    m_controls = new QWidget(this);
    m_controlsRow = new QHBoxLayout(m_controls);
    m_controlsRow->setContentsMargins(0, 0, 0, 0);
    m_controlsRow->setSpacing(10);
    QVBoxLayout* column = screenLayout(this, Feature::cleaner, m_controls);

    m_banners = new CleanupPage::BannerColumn(0, this);
    column->addWidget(m_banners);

    m_stack = new QStackedWidget(this);
    auto* add = new AddAllFoldersButton(app, this);
    auto* choose = new QPushButton(L("Choose Folders…"), this);
    choose->setFlat(true);
    connect(choose, &QPushButton::clicked, &app, &AppServices::requestSettingsWindow);
    m_emptyState = new EmptyStateView(Feature::cleaner, L("Choose the folders to clean"),
                                      L("The cleaner only looks inside folders you allow. Your system and apps are "
                                        "never touched."),
                                      {add, choose}, m_stack);
    m_stack->addWidget(m_emptyState);
    m_intro = makeIntro();
    m_stack->addWidget(m_intro);
    m_results = makeResults();
    m_stack->addWidget(m_results);
    column->addWidget(m_stack, 1);

    connect(&m_model, &CleanerModel::phaseChanged, this, &CleanerView::refresh);
    connect(&m_model, &CleanerModel::resultsChanged, this, &CleanerView::refresh);
    connect(&m_model, &CleanerModel::selectedChanged, this, &CleanerView::refresh);
    connect(&m_model, &CleanerModel::messagesChanged, this, &CleanerView::refreshBanners);
    connect(&m_app, &AppServices::settingsChanged, this, &CleanerView::refresh);
    // The signals tell only of later changes, so the present state is shown by hand once.
    refresh();
    refreshBanners();
}

QWidget* CleanerView::makeIntro()
{
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(20, 20, 20, 20);
    auto* body = new QWidget(page);
    body->setMaximumWidth(introMaximumWidth);
    outer->addStretch(1);
    // The large stretch gives the body nearly the whole width until it reaches introMaximumWidth;
    // the outer stretches then share the rest and centre it. In a page 1300 wide, 1260 remain
    // inside the margins, the body takes 860 and about 200 stay free on each side.
    outer->addWidget(body, 100);
    outer->addStretch(1);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* welcome = new QWidget;
    auto* welcomeRow = new QHBoxLayout(welcome);
    welcomeRow->setContentsMargins(0, 0, 0, 0);
    welcomeRow->setSpacing(16);
    welcomeRow->addWidget(new FeatureIcon(Feature::cleaner, 64, welcome));
    auto* welcomeText = new QVBoxLayout;
    QLabel* welcomeTitle = plainLabel(L("Make room on your Mac"), TextStyle::title2, welcome, QFont::DemiBold);
    welcomeTitle->setWordWrap(true);
    welcomeText->addWidget(welcomeTitle);
    // Left empty here, as the text names the number of allowed folders; refresh() fills it in.
    m_introText = secondaryText(QString(), TextStyle::body, welcome);
    welcomeText->addWidget(m_introText);
    welcomeRow->addLayout(welcomeText, 1);
    m_scanNow = new PrimaryButton(L("Scan Now"), welcome);
    m_scanNow->setIcon(SymbolIcon::icon(QStringLiteral("magnifyingglass"), Brand::navy));
    connect(m_scanNow, &QPushButton::clicked, &m_model, &CleanerModel::scan);
    welcomeRow->addWidget(m_scanNow);
    column->addWidget(card(welcome, 18));

    column->addWidget(new SectionTitle(L("What the cleaner looks for"), body));
    auto* grid = new AdaptiveGrid(kindCardMinimumWidth, 12, body, 2);
    // Loops over the enum, so a new temporary-file kind gets its card without a change here. The
    // junk kinds share the single card added after the loop.
    for (TempFileKind kind : allCases<TempFileKind>())
        grid->addWidget(kindCard(CleanerTexts::symbol(kind), title(kind), explanation(kind), body));
    grid->addWidget(kindCard(QStringLiteral("app.badge"), L("App caches & logs"),
                             L("Browser, app, Xcode and package manager caches, app logs and old iPhone backups in "
                               "your Library folder (when your home folder is allowed)."),
                             body));
    column->addWidget(grid);

    column->addWidget(new SectionTitle(L("Safety"), body));
    auto* safety = new QWidget;
    auto* safetyColumn = new QVBoxLayout(safety);
    safetyColumn->setContentsMargins(0, 0, 0, 0);
    safetyColumn->setSpacing(8);
    safetyColumn->addWidget(safetyLine(QStringLiteral("lock.shield.fill"),
                                       L("Only your authorized folders and the known cache and log folders in your "
                                         "Library are scanned. macOS system files and apps are never touched."),
                                       safety));
    safetyColumn->addWidget(safetyLine(QStringLiteral("list.bullet.rectangle.fill"),
                                       L("Only names on a fixed list are matched; your documents, photos and projects "
                                         "are not."),
                                       safety));
    safetyColumn->addWidget(safetyLine(QStringLiteral("clock.fill"),
                                       L("Files changed in the last day (logs: 14 days) are skipped, so nothing in use "
                                         "is removed."),
                                       safety));
    safetyColumn->addWidget(safetyLine(QStringLiteral("trash.fill"),
                                       L("Nothing is removed until you review the list and confirm. Items go to the "
                                         "Trash, so you can put them back."),
                                       safety));
    column->addWidget(card(safety, 16));
    column->addStretch(1);
    // The page was made without a parent; the scroll area becomes its owner here.
    scroll->setWidget(page);
    return scroll;
}

QWidget* CleanerView::makeResults()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(10);

    // refreshResults() fills these by position: 0 items found, 1 their size, 2 number selected, 3
    // size selected. A change of order here has to be made there as well.
    m_tiles = {
        new StatTile(L("Items found"), QString(), QStringLiteral("magnifyingglass"), SystemColor::blue(), page),
        new StatTile(L("Space they use"), QString(), QStringLiteral("internaldrive.fill"), SystemColor::purple(),
                     page),
        new StatTile(L("Selected"), QString(), QStringLiteral("checkmark.circle.fill"), Brand::accent.resolve(palette()),
                     page),
        new StatTile(L("Will be freed"), QString(), QStringLiteral("sparkles"), accent(), page),
    };
    column->addLayout(CleanupPage::tileRow(m_tiles, 10));

    m_notesColumn = new QVBoxLayout;
    m_notesColumn->setSpacing(4);
    column->addLayout(m_notesColumn);

    // refreshResults() chooses the page by number, so the order of adding matters: 0 is the "All
    // clean!" page, 1 the list with its footer.
    m_listStack = new QStackedWidget(page);
    m_allClean = new EmptyStateView(Feature::cleaner, L("All clean!"),
                                    L("No temporary files, leftover logs or caches were found in your authorized "
                                      "folders."),
                                    {}, m_listStack);
    m_listStack->addWidget(m_allClean);
    auto* listPage = new QWidget(m_listStack);
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(8);
    m_list = new QTreeView(listPage);
    // The tree model and the delegate below get the list as parent, because setModel() and
    // setItemDelegate() do not take ownership.
    m_tree = new CleanerTreeModel(m_model, m_list);
    m_list->setModel(m_tree);
    auto* delegate = new CleanerRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setIndentation(0);
    // What is chosen is shown by the check boxes and kept in CleanerModel, so the view's own row
    // selection and keyboard focus are turned off.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setMouseTracking(true);
    // Header, item and counting rows have different heights, so scrolling moves by pixels and not
    // by whole rows.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The viewport is watched, not the list, because its width is what the rows get; it also
    // changes when a scroll bar appears or goes. See eventFilter().
    m_list->viewport()->installEventFilter(this);
    connect(delegate, &CleanerRowDelegate::revealRequested, this,
            [](const QString& path) { FileManagerReveal::reveal(path); });
    // Sections are always open.
    connect(m_tree, &QAbstractItemModel::modelReset, m_list, &QTreeView::expandAll);
    // The tree model filled itself in its constructor, before the connection above existed, so the
    // groups already there are opened here. Later resets, which collapse the tree, are handled by
    // the connection.
    m_list->expandAll();
    listColumn->addWidget(m_list, 1);

    m_footer = new QWidget(listPage);
    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    m_selectRecommended = new QPushButton(L("Select Recommended"), m_footer);
    m_selectRecommended->setToolTip(L("Select the items that are always safe to remove"));
    connect(m_selectRecommended, &QPushButton::clicked, &m_model, &CleanerModel::selectRecommended);
    m_selectNone = new QPushButton(L("Select None"), m_footer);
    // The typed empty set picks the overload that takes a whole set of paths and no on or off
    // flag, unlike the list overloads that CleanerTreeModel::setData() calls.
    connect(m_selectNone, &QPushButton::clicked, this, [this] { m_model.setSelected(QSet<QString>()); });
    m_selection = CleanupPage::selectionLabel(m_footer);
    // "&" would mark a keyboard shortcut in a button's text.
    m_review = CleanupPage::destructiveButton(L("Review & Clean…").replace(u'&', QStringLiteral("&&")), m_footer);
    m_review->setIcon(SymbolIcon::icon(QStringLiteral("trash"), Qt::white));
    connect(m_review, &QPushButton::clicked, this, &CleanerView::openSheet);
    CleanupPage::fillFooter(footer, {m_selectRecommended, m_selectNone}, m_selection, m_review);
    listColumn->addWidget(m_footer);
    m_listStack->addWidget(listPage);
    column->addWidget(m_listStack, 1);
    return page;
}

// Read from the page on display and not stored separately, so the answer cannot differ from what
// refresh() chose last.
CleanerView::Content CleanerView::content() const
{
    if (m_stack->currentWidget() == m_emptyState)
        return Content::emptyState;
    return m_stack->currentWidget() == m_intro ? Content::intro : Content::results;
}

// The order of the tests matters: without allowed folders the empty state is shown even if an
// earlier report exists, and the introduction appears only when folders are allowed but no report
// is there.
void CleanerView::refresh()
{
    const qsizetype roots = m_model.authorizedRoots().size();
    if (roots == 0)
        m_stack->setCurrentWidget(m_emptyState);
    else if (!m_model.report())
        m_stack->setCurrentWidget(m_intro);
    else
        m_stack->setCurrentWidget(m_results);
    m_introText->setText(
        Ln("One scan of your %@ allowed folder(s) shows what can go and how much space you get back.", roots, {roots}));
    // A scan can be started only while the model neither scans nor removes.
    m_scanNow->setEnabled(m_model.phase().isIdle());
    // The header depends on the phase and is rebuilt on every page. The results need the check
    // that follows, because refreshResults() dereferences the report.
    refreshHeader();
    if (m_model.report())
        refreshResults();
}

// Replaces the whole row. The count and folder shown are those of the moment of the call, so
// progress moves on only when refresh() runs again.
void CleanerView::refreshHeader()
{
    clearLayout(m_controlsRow);
    // The old button is about to be deleted. The pointer stays null while items are being removed
    // and when idle without a report, as those cases create no button.
    m_headerButton = nullptr;
    const CleanerModel::Phase& phase = m_model.phase();
    switch (phase.kind()) {
    case CleanerModel::Phase::Kind::scanning: {
        auto* spinner = new QProgressBar(m_controls);
        // An equal minimum and maximum of 0 make the bar show activity without a percentage.
        spinner->setRange(0, 0);
        spinner->setFixedSize(36, 8);
        spinner->setTextVisible(false);
        m_controlsRow->addWidget(spinner);
        auto* progress = new QWidget(m_controls);
        progress->setMaximumWidth(progressColumnWidth);
        auto* lines = new QVBoxLayout(progress);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(1);
        QLabel* found = plainLabel(CleanerTexts::foundSoFar(phase.count()), TextStyle::callout, progress);
        found->setAlignment(Qt::AlignRight);
        lines->addWidget(found);
        // Created empty because the path is cut with the font metrics of this very label, which
        // therefore has to exist and have its style first.
        QLabel* folder = plainLabel(QString(), TextStyle::caption, progress);
        makeSecondary(folder);
        folder->setAlignment(Qt::AlignRight);
        const QString shown = DirectoryAuthorizer::abbreviateTilde(phase.folder());
        // Cutting in the middle keeps both the start of the path and the folder's own name
        // readable; the tooltip has the path in full.
        folder->setText(folder->fontMetrics().elidedText(shown, Qt::ElideMiddle, progressColumnWidth));
        folder->setToolTip(shown);
        lines->addWidget(folder);
        m_controlsRow->addWidget(progress);
        m_headerButton = new QPushButton(L("Cancel"), m_controls);
        connect(m_headerButton, &QPushButton::clicked, &m_model, &CleanerModel::cancelScan);
        m_controlsRow->addWidget(m_headerButton);
        break;
    }
    // Unlike scanning, this phase offers no cancel button.
    case CleanerModel::Phase::Kind::removing: {
        auto* spinner = new QProgressBar(m_controls);
        spinner->setRange(0, 0);
        spinner->setFixedSize(36, 8);
        spinner->setTextVisible(false);
        m_controlsRow->addWidget(spinner);
        m_controlsRow->addWidget(plainLabel(CleanerTexts::movingItems(phase.count()), TextStyle::callout, m_controls));
        break;
    }
    // Without a report the row stays empty, since the introduction has its own "Scan Now" button.
    case CleanerModel::Phase::Kind::idle:
        if (m_model.report()) {
            m_headerButton = new PrimaryButton(L("Scan Again"), m_controls);
            m_headerButton->setIcon(SymbolIcon::icon(QStringLiteral("magnifyingglass"), Brand::navy));
            connect(m_headerButton, &QPushButton::clicked, &m_model, &CleanerModel::scan);
            m_controlsRow->addWidget(m_headerButton);
        }
        break;
    }
}

// Gives the label texts from left to right. During a scan these are the found count and, unless it
// is empty, the folder; the spinner and the button add nothing.
QStringList CleanerView::headerTexts() const
{
    // Widgets of an earlier phase may still wait for their deletion: only
    // the ones in the row now count.
    QStringList texts;
    for (int i = 0; i < m_controlsRow->count(); ++i) {
        QWidget* widget = m_controlsRow->itemAt(i)->widget();
        if (!widget)
            continue;
        QList<QLabel*> labels = widget->findChildren<QLabel*>();
        // findChildren() does not return the widget itself, so a label that stands directly in the
        // row, as in the removing phase, is added by hand.
        if (auto* label = qobject_cast<QLabel*>(widget))
            labels.prepend(label);
        for (QLabel* label : labels) {
            if (!label->text().isEmpty())
                texts.append(label->text());
        }
    }
    return texts;
}

// Closing a notice clears its text in the model and does not touch the banner; the display follows
// through messagesChanged.
void CleanerView::refreshBanners()
{
    m_banners->showNotices(m_model.message(), [this] { m_model.setMessage(std::nullopt); },
                           m_model.errorMessage(), [this] { m_model.setErrorMessage(std::nullopt); });
}

// Requires a report; refresh() checks for one before calling. It also runs for a mere change of
// selection, so the notes are rebuilt then too.
void CleanerView::refreshResults()
{
    const TempFileReport& report = *m_model.report();
    // Temporary files and junk are chosen in separate lists, so their sizes are added. The sum
    // feeds the tile, the footer text and the review button, which therefore agree.
    const qsizetype selectionCount = m_model.selectedItems().size() + m_model.selectedJunk().size();
    const qint64 selectedBytes = m_model.selectedBytes();
    m_tiles[0]->setValue(QString::number(m_model.foundCount()));
    m_tiles[1]->setValue(formatFileBytes(m_model.foundBytes()));
    m_tiles[2]->setValue(QString::number(selectionCount));
    m_tiles[3]->setValue(formatFileBytes(selectedBytes));

    clearLayout(m_notesColumn);
    // clearLayout() has scheduled these widgets for deletion, so the pointers must go before
    // notes() could follow them.
    m_noteWidgets.clear();
    m_fullDiskAccess = nullptr;
    for (const QString& remark :
         CleanerTexts::remarks(report.skippedRecent, report.skippedNotOwned, report.unreadableCount, report.reachedLimit)) {
        QLabel* line = secondaryText(remark, TextStyle::caption, m_results);
        m_notesColumn->addWidget(line);
        m_noteWidgets.append(line);
    }
    // There are three cases: with junk results, the Trash size and unreadable places are mentioned
    // where they apply; without them, a banner explains that the Library is not included; if it is
    // included but has no results, nothing is added.
    if (const auto& junk = m_model.junk()) {
        if (junk->trashBytes >= 1) {
            QLabel* line = secondaryText(
                L("Your Trash already holds %@. Empty it in Finder to free that space.", {formatFileBytes(junk->trashBytes)}),
                TextStyle::caption, m_results);
            m_notesColumn->addWidget(line);
            m_noteWidgets.append(line);
        }
        if (!junk->inaccessible.isEmpty()) {
            // Kept in a pointer of its own and not in m_noteWidgets, so notes() leaves it out.
            m_fullDiskAccess = new FullDiskAccessNote(junk->inaccessible, m_results);
            // Maximum makes the preferred height the upper limit, so spare height goes to the list
            // and not to the note.
            m_fullDiskAccess->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
            m_notesColumn->addWidget(m_fullDiskAccess);
        }
    } else if (!m_model.includesLibraryCaches()) {
        auto* banner = new NoticeBanner(NoticeBanner::Kind::info,
                                        L("App caches in your Library are not included because your whole home folder "
                                          "is not allowed. Use “Add All Folders” to include them."),
                                        {}, m_results);
        banner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        m_notesColumn->addWidget(banner);
        m_noteWidgets.append(banner);
    }

    // With nothing found the footer disappears as well, because it is part of the list page.
    m_listStack->setCurrentIndex(m_model.foundCount() == 0 ? 0 : 1);
    m_selection->setText(CleanerTexts::selectedSummary(selectionCount, selectedBytes));
    // Disabled during a scan or a removal, so the sheet cannot be opened from here while the model
    // is busy.
    m_review->setEnabled(selectionCount > 0 && m_model.phase().isIdle());
}

// Gives the texts in the order shown. The widgets are labels or banners, so the type decides how
// the text is read.
QStringList CleanerView::notes() const
{
    QStringList texts;
    for (QWidget* widget : m_noteWidgets) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts.append(label->text());
        else if (auto* banner = qobject_cast<NoticeBanner*>(widget))
            texts.append(banner->text());
    }
    return texts;
}

void CleanerView::openSheet()
{
    // Allows one sheet at a time and none for an empty selection, whoever the caller is.
    if (m_sheet || m_model.selectedItems().size() + m_model.selectedJunk().size() == 0)
        return;
    m_sheet = new CleanerConfirmSheet(m_model, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet deletes itself on closing. Without this reset m_sheet would point to a deleted
    // object and the test above would block the next sheet.
    connect(m_sheet, &QDialog::finished, this, [this] { m_sheet = nullptr; });
    // open() returns at once and leaves the sheet showing, which is why the pointer has to outlive
    // this call.
    m_sheet->open();
}

// A group's explanation wraps to the row width, so its row height depends on the width of the
// viewport. The view keeps the heights it has laid out and must be told to ask for them again.
bool CleanerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<const QResizeEvent*>(event);
        // Going from 900 by 600 to 900 by 500 changes no row height and skips the layout; going to
        // 880 wide may add a line to an explanation.
        if (resize->size().width() != resize->oldSize().width())
            m_list->doItemsLayout();
    }
    // The event is passed on, not consumed, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora::app
