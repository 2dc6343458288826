/*
 * Builds the uninstall page once and then redraws it from the shared model. User actions call
 * setters or actions on the model, whose changed signal runs refresh(), and refresh() copies the
 * model's state back into the widgets. Because of that loop, refresh() must fill widgets without
 * setting off the handlers that write to the model. Removal takes a detour: a button opens a
 * confirmation dialog, and the model is told to remove something only when the answer is the move
 * button's own title. Loading starts when the page is first shown, not when it is built.
 */
#include "Uninstaller/UninstallerView.h"

#include "Design/Brand.h"
#include "Design/EmptyStateView.h"
#include "Design/Feature.h"
#include "Design/MessageDialog.h"
#include "Design/NoticeBanner.h"
#include "Design/PageHeader.h"
#include "Design/PrimaryButton.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"
#include "Uninstaller/AppDetail.h"
#include "Uninstaller/AppListModel.h"
#include "Uninstaller/AppRow.h"
#include "Uninstaller/OrphanSection.h"
#include "Uninstaller/UninstallerModel.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace velmora::app {

namespace {

constexpr int searchMargin = 10;
constexpr int searchSpacing = 8;
constexpr int noteMargin = 20;
constexpr int footerMargin = 14;
// Parts named one by one in the confirmation; the rest are counted.
constexpr qsizetype confirmationPartCap = 12;
// The overlay's inset, corner radius and line width, in the painter's logical pixels. The line
// width also scales the dash pattern, so changing it leaves the dash lengths as they are.
constexpr int overlayInset = 8;
constexpr double overlayRadius = 16;
constexpr double overlayLine = 3;

// A range of 0 to 0 puts the bar in Qt's busy state, which shows activity without a percentage.
// Callers only show or hide it, or the row that holds it.
QProgressBar* spinner(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setFixedSize(36, 8);
    bar->setTextVisible(false);
    return bar;
}

QFrame* divider(QFrame::Shape shape, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The outline and label shown while a drag with files is over the page.
class DropOverlay final : public QWidget {
public:
    explicit DropOverlay(QWidget* parent) : QWidget(parent)
    {
        // Mouse events pass through to the page below, so the overlay never takes a click from the
        // list or the buttons.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Qt paints no background of its own first, so the page stays visible through the partly
        // transparent fill drawn in paintEvent().
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(overlayInset, overlayInset, -overlayInset, -overlayInset);
        QPen pen(colors(Feature::uninstaller)[1], overlayLine);
        // Qt counts dash lengths in pen widths, so the wanted pixels are divided by the line
        // width: 8 / 3 and 6 / 3 widths of a 3 pixel pen give dashes of 8 and gaps of 6 pixels.
        pen.setDashPattern({8 / overlayLine, 6 / overlayLine});
        painter.setPen(pen);
        painter.setBrush(withOpacity(palette().color(QPalette::Window), 0.6));
        painter.drawRoundedRect(frame, overlayRadius, overlayRadius);

        const QString text = L("Drop an app here to uninstall it");
        const QFont labelFont = app::font(TextStyle::title3, QFont::DemiBold);
        const QFontMetrics metrics(labelFont);
        const int glyph = metrics.height();
        // The capsule holds a 14 margin, the glyph, a gap of 8, the text and another 14 margin.
        // With a glyph of 20 and a text 200 wide that is 20 + 8 + 200 + 28 = 256, and the height
        // is 20 + 28 = 48. The icon and text positions below repeat these numbers, so change them
        // together.
        const int width = glyph + 8 + metrics.horizontalAdvance(text) + 28;
        const int height = glyph + 28;
        const QRectF capsule(frame.center().x() - width / 2.0, frame.center().y() - height / 2.0, width, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(palette().color(QPalette::Base), 0.9));
        // A corner radius of half the height makes both ends full half circles.
        painter.drawRoundedRect(capsule, height / 2.0, height / 2.0);
        SymbolIcon::paint(painter, QRectF(capsule.left() + 14, capsule.top() + 14, glyph, glyph),
                          QStringLiteral("arrow.down.app"), palette().color(QPalette::Text));
        painter.setFont(labelFont);
        painter.setPen(palette().color(QPalette::Text));
        // The text starts after the margin, glyph and gap, at 14 + 20 + 8 = 42 for a glyph of 20.
        // The 2 extra pixels of width leave room for rounding in the measured text.
        painter.drawText(QRectF(capsule.left() + 14 + glyph + 8, capsule.top(), metrics.horizontalAdvance(text) + 2,
                                height),
                         Qt::AlignVCenter | Qt::AlignLeft, text);
    }
};

} // namespace

// The order matters: the two build methods use m_tabs as a parent, and refresh() touches widgets
// from both tabs, so it comes last. The model is held by reference and must outlive the page.
UninstallerView::UninstallerView(UninstallerModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setAcceptDrops(true);

    auto* trailing = new QWidget(this);
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(10);
    m_removingRow = new QWidget(trailing);
    auto* removing = new QHBoxLayout(m_removingRow);
    removing->setContentsMargins(0, 0, 0, 0);
    removing->addWidget(spinner(m_removingRow));
    removing->addWidget(secondaryText(L("Moving to the Trash…"), TextStyle::caption, m_removingRow));
    trailingRow->addWidget(m_removingRow);
    // A button group is exclusive by default, so checking one tab button unchecks the other.
    auto* tabs = new QButtonGroup(this);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (UninstallerModel::Tab tab : allCases<UninstallerModel::Tab>()) {
        auto* button = new QToolButton(trailing);
        button->setText(title(tab));
        button->setCheckable(true);
        tabs->addButton(button);
        segments->addWidget(button);
        // The tab's number is the index here and also the page index in m_tabs. The array has two
        // places, so the tab values must stay 0 and 1 unless it grows with them.
        m_tabButtons[int(tab)] = button;
        // The clicked signal comes from the user, not from setChecked(), so refresh() can check a
        // button without calling setTab() again.
        connect(button, &QToolButton::clicked, this, [this, tab] { m_model.setTab(tab); });
    }
    trailingRow->addLayout(segments);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PageHeader(Feature::uninstaller, std::nullopt, std::nullopt, trailing, this));
    column->addWidget(divider(QFrame::HLine, this));
    m_bannerColumn = new QVBoxLayout;
    m_bannerColumn->setContentsMargins(20, 6, 20, 0);
    m_bannerColumn->setSpacing(6);
    // The pair starts out with a null column because the layout does not exist before this point;
    // from here on it works with the real one.
    m_banners = NoticeBannerPair(m_bannerColumn);
    column->addLayout(m_bannerColumn);
    m_tabs = new QStackedWidget(this);
    // Pages are added in the order of the tab values, since refresh() passes the tab's number to
    // setCurrentIndex().
    m_tabs->addWidget(buildAppsTab());
    m_tabs->addWidget(buildLeftoversTab());
    column->addWidget(m_tabs, 1);

    // The overlay belongs to no layout, so its geometry is set by hand in resizeEvent() and
    // setDropTargeted(). It must exist before the page is first shown, because resizeEvent() uses
    // it without a check.
    m_dropOverlay = new DropOverlay(this);
    m_dropOverlay->hide();

    connect(&m_model, &UninstallerModel::changed, this, &UninstallerView::refresh);
    refresh();
}

// Creates the list side at a fixed width and gives the remaining width to the detail side. Texts
// that depend on the model, such as the summary, stay empty until refresh() fills them.
QWidget* UninstallerView::buildAppsTab()
{
    auto* page = new QWidget(m_tabs);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* list = new QWidget(page);
    list->setFixedWidth(listWidth);
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(searchMargin, searchMargin, searchMargin, searchMargin);
    searchRow->setSpacing(searchSpacing);
    m_search = new QLineEdit(list);
    m_search->setPlaceholderText(L("Search apps"));
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_model.setSearch(text); });
    searchRow->addWidget(m_search, 1);
    m_sort = new QComboBox(list);
    // The entries must keep the order of the Sort cases: the chosen index picks a case from
    // allCases(), and refresh() turns the model's case back into an index.
    m_sort->addItem(L("Size"));
    m_sort->addItem(L("Name"));
    m_sort->addItem(L("Last used"));
    // The activated signal is sent only for a choice by the user, so setCurrentIndex() in
    // refresh() does not come back here as a new sort.
    connect(m_sort, &QComboBox::activated, this,
            [this](int index) { m_model.setSort(allCases<UninstallerModel::Sort>().value(index)); });
    searchRow->addWidget(m_sort);
    auto* refresh = new QToolButton(list);
    refresh->setAutoRaise(true);
    refresh->setIcon(SymbolIcon::icon(QStringLiteral("arrow.clockwise"), palette().color(QPalette::Text)));
    refresh->setToolTip(L("Refresh the list"));
    connect(refresh, &QToolButton::clicked, this, [this] { m_model.reload(); });
    searchRow->addWidget(refresh);
    listColumn->addLayout(searchRow);

    auto* summaryRow = new QHBoxLayout;
    summaryRow->setContentsMargins(12, 0, 12, 6);
    m_summary = secondaryText(QString(), TextStyle::caption, list);
    summaryRow->addWidget(m_summary, 1);
    m_measuring = spinner(list);
    summaryRow->addWidget(m_measuring);
    listColumn->addLayout(summaryRow);

    m_apps = new AppListModel(m_model, this);
    m_appList = new QListView(list);
    m_appList->setModel(m_apps);
    m_appList->setItemDelegate(new AppRow(m_appList));
    m_appList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_appList->setFrameShape(QFrame::NoFrame);
    // The view may take one row's size for all rows, which keeps the layout of a long list cheap.
    // The delegate must therefore give rows the same height.
    m_appList->setUniformItemSizes(true);
    // Follows the current row, so the arrow keys choose an application just as a click does. An
    // invalid index carries no ID and is ignored, which leaves the model's selection as it was.
    connect(m_appList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    m_model.setSelectedAppID(current.data(Qt::UserRole).toString());
            });
    listColumn->addWidget(m_appList, 1);
    row->addWidget(list);
    row->addWidget(divider(QFrame::VLine, page));

    m_detailPages = new QStackedWidget(page);
    m_chooseApp = new EmptyStateView(
        Feature::uninstaller, L("Choose an app"),
        L("Pick an app on the left, or drag one here from Finder. You will see everything it keeps on your Mac "
          "before anything is removed."),
        {}, m_detailPages);
    m_detailPages->addWidget(m_chooseApp);
    // The pane gets a callback instead of removing anything itself, so its request passes through
    // the confirmation dialog.
    m_detail = new AppDetail(m_model, [this] { confirmUninstall(); }, m_detailPages);
    m_detailPages->addWidget(m_detail);
    row->addWidget(m_detailPages, 1);
    return page;
}

// Creates three pages: not searched yet, searched with nothing found, and the list. refresh()
// picks one of them from orphansLoaded() and orphans().
QWidget* UninstallerView::buildLeftoversTab()
{
    m_leftoverPages = new QStackedWidget(m_tabs);

    m_findButton = new PrimaryButton(L("Find Leftovers"));
    m_findButton->setIcon(SymbolIcon::icon(QStringLiteral("magnifyingglass"), Brand::navy));
    connect(m_findButton, &QPushButton::clicked, this, [this] { m_model.loadOrphans(); });
    m_notSearched = new EmptyStateView(Feature::uninstaller, L("Find leftovers of removed apps"),
                                       L("When an app is dragged to the Trash, its settings, caches and data "
                                         "usually stay behind. Quenfold looks for them in your Library folder."),
                                       {m_findButton}, m_leftoverPages);
    m_leftoverPages->addWidget(m_notSearched);

    auto* again = new QPushButton(L("Look Again"));
    connect(again, &QPushButton::clicked, this, [this] { m_model.loadOrphans(); });
    m_noneFound = new EmptyStateView(Feature::uninstaller, L("No leftovers found"),
                                     L("No files of removed apps were found in your Library folder."), {again},
                                     m_leftoverPages);
    m_leftoverPages->addWidget(m_noneFound);

    m_orphanPage = new QWidget(m_leftoverPages);
    auto* column = new QVBoxLayout(m_orphanPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* note = new QHBoxLayout;
    note->setContentsMargins(noteMargin, 12, noteMargin, 12);
    note->setSpacing(10);
    // The icon takes the line height of the note's text style, so it matches the first line beside
    // it.
    const int glyph = QFontMetrics(app::font(TextStyle::callout)).height();
    auto* info = new SymbolView(QStringLiteral("info.circle.fill"), glyph, m_orphanPage);
    info->setTint(SystemColor::blue());
    note->addWidget(info, 0, Qt::AlignTop);
    note->addWidget(secondaryText(L("These belong to apps that are no longer on this Mac. Nothing is selected for "
                                    "you: check the names you recognize. Items go to the Trash, so you can put "
                                    "them back."),
                                  TextStyle::callout, m_orphanPage),
                    1);
    column->addLayout(note);
    m_orphans = new OrphanTreeModel(m_model, this);
    m_orphanList = new QTreeView(m_orphanPage);
    m_orphanList->setModel(m_orphans);
    m_orphanList->setHeaderHidden(true);
    m_orphanList->setFrameShape(QFrame::NoFrame);
    // Row highlighting is off because the choice is held by the model: the footer and the removal
    // both go by chosenOrphanItems().
    m_orphanList->setSelectionMode(QAbstractItemView::NoSelection);
    auto* section = new OrphanSection(m_orphanList);
    m_orphanList->setItemDelegate(section);
    connect(section, &OrphanSection::revealRequested, this,
            [this](const QString& path) { m_model.showInFileManager(path); });
    column->addWidget(m_orphanList, 1);
    column->addWidget(divider(QFrame::HLine, m_orphanPage));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(footerMargin, footerMargin, footerMargin, footerMargin);
    m_orphanFooter = plainLabel(QString(), TextStyle::callout, m_orphanPage, QFont::DemiBold);
    footer->addWidget(m_orphanFooter, 1);
    m_lookAgain = new QPushButton(L("Look Again"), m_orphanPage);
    connect(m_lookAgain, &QPushButton::clicked, this, [this] { m_model.loadOrphans(); });
    footer->addWidget(m_lookAgain);
    m_moveOrphans = new PrimaryButton(L("Move to Trash…"), m_orphanPage);
    m_moveOrphans->setIcon(SymbolIcon::icon(QStringLiteral("trash"), Brand::navy));
    connect(m_moveOrphans, &QPushButton::clicked, this, &UninstallerView::confirmOrphans);
    footer->addWidget(m_moveOrphans);
    column->addLayout(footer);
    m_leftoverPages->addWidget(m_orphanPage);
    return m_leftoverPages;
}

NoticeBanner* UninstallerView::messageBanner() const
{
    return m_banners.success();
}

NoticeBanner* UninstallerView::errorBanner() const
{
    return m_banners.error();
}

// Null when no confirmation is open: the dialog deletes itself on closing, and the QPointer then
// clears itself.
MessageDialog* UninstallerView::confirmation() const
{
    return m_confirmation;
}

bool UninstallerView::showsDetail() const
{
    return m_detailPages->currentWidget() == m_detail;
}

// The list page is a plain QWidget, so the cast gives null while leftovers are listed; otherwise
// the result is whichever of the two empty states is current.
EmptyStateView* UninstallerView::orphanEmptyState() const
{
    return qobject_cast<EmptyStateView*>(m_leftoverPages->currentWidget());
}

// Runs on each show, so the model has to decide whether there is still something to load.
void UninstallerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model.loadIfNeeded();
}

void UninstallerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_dropOverlay->setGeometry(rect());
}

// The geometry is set again before showing, and raise() puts the overlay above its sibling
// widgets.
void UninstallerView::setDropTargeted(bool targeted)
{
    m_dropOverlay->setGeometry(rect());
    m_dropOverlay->setVisible(targeted);
    if (targeted)
        m_dropOverlay->raise();
}

void UninstallerView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the presence of URLs is tested here, so a drag with any file shows the overlay. Whether
    // it holds an application is decided on the drop, in handleDrop().
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    setDropTargeted(true);
}

void UninstallerView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QWidget::dragLeaveEvent(event);
    setDropTargeted(false);
}

void UninstallerView::dropEvent(QDropEvent* event)
{
    if (handleDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The overlay is hidden first and in either case, because a drop ends the drag without a leave
// event. Data without URLs is refused without asking the model.
bool UninstallerView::handleDrop(const QMimeData& data)
{
    setDropTargeted(false);
    return data.hasUrls() && m_model.acceptDrop(data.urls());
}

// The callbacks clear the texts in the model, not just in the banners, because refresh() shows
// whatever the model still holds.
void UninstallerView::showBanners()
{
    m_banners.show(m_model.message(), [this] { m_model.setMessage(std::nullopt); },
                   m_model.errorMessage(), [this] { m_model.setErrorMessage(std::nullopt); });
}

// Runs after every change the model reports and once at construction. It updates both tabs,
// including the hidden one, so switching tabs needs no extra work.
void UninstallerView::refresh()
{
    showBanners();
    m_removingRow->setVisible(m_model.removing());
    const int tab = int(m_model.tab());
    m_tabButtons[tab]->setChecked(true);
    m_tabs->setCurrentIndex(tab);

    // Apps tab.
    if (m_search->text() != m_model.search()) {
        // The text is replaced only when it differs, since setText() moves the cursor to the end
        // and would disturb typing. The blocker keeps textChanged from sending the same text back
        // to the model.
        const QSignalBlocker blocker(m_search);
        m_search->setText(m_model.search());
    }
    m_sort->setCurrentIndex(int(m_model.sort()));
    // The count is passed twice: on its own for the wording, and again among the values that fill
    // the places in the text.
    m_summary->setText(
        Ln("%@ apps · %@", m_model.apps().size(), {m_model.apps().size(), formatFileBytes(m_model.totalAppsBytes())}));
    // Sizes arrive separately from the list: with 40 applications and 37 sizes the spinner shows,
    // and with 40 sizes it hides unless the list itself is loading.
    m_measuring->setVisible(m_model.loadingApps() || m_model.sizes().size() < m_model.apps().size());
    m_apps->refresh();
    {
        // Without the blocker, moving the current row would emit currentChanged and write the
        // selection back into the model during a redraw. The braces end the blocking right after
        // the selection is set.
        const QSignalBlocker blocker(m_appList->selectionModel());
        // A negative row only clears the highlight. The detail pane below goes by selectedApp(),
        // not by the row.
        const int row = m_model.selectedAppID() ? m_apps->rowOf(*m_model.selectedAppID()) : -1;
        if (row >= 0)
            m_appList->selectionModel()->setCurrentIndex(m_apps->index(row), QItemSelectionModel::ClearAndSelect);
        else
            m_appList->selectionModel()->clear();
    }
    if (const std::optional<InstalledApp> app = m_model.selectedApp()) {
        m_detail->show(*app);
        m_detailPages->setCurrentWidget(m_detail);
    } else {
        m_detailPages->setCurrentWidget(m_chooseApp);
    }

    // Leftovers tab.
    m_findButton->setEnabled(!m_model.loadingOrphans() && !m_model.loadingApps());
    if (!m_model.orphansLoaded()) {
        m_leftoverPages->setCurrentWidget(m_notSearched);
    } else if (m_model.orphans().isEmpty()) {
        m_leftoverPages->setCurrentWidget(m_noneFound);
    } else {
        m_leftoverPages->setCurrentWidget(m_orphanPage);
        // The open groups are noted by their displayed text before the model refreshes, then
        // opened again afterwards, because row numbers may shift when groups come or go. A group
        // whose text was not noted, such as a new one, starts closed.
        QSet<QString> expanded;
        for (int row = 0; row < m_orphans->rowCount(); ++row) {
            if (m_orphanList->isExpanded(m_orphans->index(row, 0)))
                expanded.insert(m_orphans->index(row, 0).data().toString());
        }
        m_orphans->refresh();
        for (int row = 0; row < m_orphans->rowCount(); ++row) {
            const QModelIndex index = m_orphans->index(row, 0);
            m_orphanList->setExpanded(index, expanded.contains(index.data().toString()));
        }
    }
    // The sum starts at 0, so with nothing chosen the footer still shows a valid count and size.
    const QList<AppLeftover> chosen = m_model.chosenOrphanItems();
    qint64 bytes = 0;
    for (const AppLeftover& item : chosen)
        bytes += item.sizeBytes;
    m_orphanFooter->setText(Ln("Selected: %@ item(s), %@", chosen.size(), {chosen.size(), formatFileBytes(bytes)}));
    m_lookAgain->setEnabled(!m_model.loadingOrphans());
    // The button is also off during a removal, so a second one cannot be started from here.
    m_moveOrphans->setEnabled(!chosen.isEmpty() && !m_model.removing());
}

// Composes the dialog from the model's present choice: a sentence with count and total size, then
// the parts by path. Without a selected application it does nothing.
void UninstallerView::confirmUninstall()
{
    const std::optional<InstalledApp> app = m_model.selectedApp();
    if (!app)
        return;
    const qsizetype files = m_model.chosenLeftovers().size();
    // Sizes never break between their number and their unit.
    const QString bytes = unbroken(formatFileBytes(m_model.chosenBytes()));
    // The values follow the order of the places in each text: the name comes first when the
    // application goes too, the file count first when it stays.
    const QString message = m_model.includeApp()
        ? Ln("%@ and %@ of its file(s) will be moved to the Trash (%@). You can put them back from the Trash "
             "until you empty it.",
             files, {app->name, files, bytes})
        : Ln("%@ file(s) of %@ will be moved to the Trash (%@). The app itself stays.", files,
             {files, app->name, bytes});
    // Every part by its place, so that nothing goes unseen: the application
    // may be a whole program folder, and launchers and icons lie elsewhere.
    QStringList parts;
    if (m_model.includeApp()) {
        // An application that has not been measured yet is listed by its path alone, rather than
        // with a size of zero.
        const auto measured = m_model.sizes().constFind(app->id());
        parts.append(measured == m_model.sizes().cend()
                         ? DirectoryAuthorizer::abbreviateTilde(app->path)
                         : QStringLiteral("%1 (%2)").arg(DirectoryAuthorizer::abbreviateTilde(app->path),
                                                         unbroken(formatFileBytes(*measured))));
    }
    for (const AppLeftover& item : m_model.chosenLeftovers())
        parts.append(QStringLiteral("%1 (%2)").arg(DirectoryAuthorizer::abbreviateTilde(item.path),
                                                   unbroken(formatFileBytes(item.sizeBytes))));
    QString listed;
    // The application counts as a part too. With 15 parts, 12 are listed and the last line counts
    // the other 3; with exactly 12 there is no such line.
    for (qsizetype i = 0; i < std::min<qsizetype>(parts.size(), confirmationPartCap); ++i)
        listed += QStringLiteral("\n• ") + parts[i];
    if (parts.size() > confirmationPartCap)
        listed += u'\n' + L("…and %@ more", {parts.size() - confirmationPartCap});
    // The same string serves as button title and as the answer to compare with, so the two cannot
    // drift apart in another language. The lambda copies it because it outlives this method.
    const QString move = L("Move to Trash");
    // Both confirmations share this pointer, so an earlier dialog is replaced and at most one
    // exists. If it has already closed, the pointer is null and the delete does nothing.
    delete m_confirmation;
    m_confirmation = new MessageDialog(L("Move to the Trash?"), message + u'\n' + listed,
                                       {{move, QDialogButtonBox::AcceptRole},
                                        {L("Cancel"), QDialogButtonBox::RejectRole}},
                                       window());
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_confirmation, &MessageDialog::answered, this, [this, move](const QString& answer) {
        if (answer == move)
            m_model.uninstallSelected();
    });
    // open() shows the dialog window-modal and returns at once; the answer comes later through the
    // signal connected above.
    m_confirmation->open();
}

// Has no check for an empty choice of its own: refresh() keeps its button disabled until something
// is chosen. The dialog gives the count and total size without listing paths.
void UninstallerView::confirmOrphans()
{
    const QList<AppLeftover> chosen = m_model.chosenOrphanItems();
    qint64 bytes = 0;
    for (const AppLeftover& item : chosen)
        bytes += item.sizeBytes;
    const QString move = L("Move to Trash");
    delete m_confirmation;
    m_confirmation = new MessageDialog(
        L("Move to the Trash?"),
        Ln("%@ item(s), %@. You can put them back from the Trash until you empty it.", chosen.size(),
           {chosen.size(), unbroken(formatFileBytes(bytes))}),
        {{move, QDialogButtonBox::AcceptRole}, {L("Cancel"), QDialogButtonBox::RejectRole}}, window());
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_confirmation, &MessageDialog::answered, this, [this, move](const QString& answer) {
        // Any other answer leaves the model untouched, so cancelling keeps the choice for another
        // try.
        if (answer == move)
            m_model.removeChosenOrphans();
    });
    m_confirmation->open();
}

} // namespace velmora::app
