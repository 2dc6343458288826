/*
 * Builds one page of widgets around an OrganizerListModel and keeps it in step with
 * OrganizerModel. rebuild runs for a new report and picks the page of the stack and the notes
 * above it; refresh runs after that and for changes of selection or phase, and updates the bottom
 * bar. The selection buttons write straight to OrganizerModel, whose signal leads back to refresh.
 * Moving and trashing are not started here: act and rowTrash check the state and emit a signal
 * with what the receiver needs.
 */
#include "Organizer/OrganizerListTab.h"

#include "Design/Brand.h"
#include "Design/ContentUnavailableView.h"
#include "Design/SymbolIcon.h"
#include "Design/SystemSettings.h"
#include "Design/Typography.h"
#include "Organizer/OrganizerModel.h"
#include "Organizer/OrganizerRowDelegate.h"
#include "Organizer/OrganizerTexts.h"
#include "Platform/FileManagerReveal.h"
#include "Store/ByteCountFormatter.h"
#include "Store/Localization.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

// Tested with hasSystemSettingsPage before a button is offered for it, so a system without such a
// page shows the note alone.
constexpr auto fullDiskAccessLink = "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

// The switch covers the three kinds; the null after it is not reached for a valid kind, and the
// constructor adds the result to its stack without a test.
ContentUnavailableView* placeholderFor(OrganizerListModel::Kind kind, QWidget* parent)
{
    switch (kind) {
    case OrganizerListModel::Kind::moves:
        return new ContentUnavailableView(L("Nothing to Sort"), QStringLiteral("checkmark.seal"),
                                          L("There are no loose files at the top of the scanned folders."), parent);
    case OrganizerListModel::Kind::candidates:
        return new ContentUnavailableView(L("Nothing to Clean Up"), QStringLiteral("sparkles"),
                                          L("No duplicates, old installers or other obvious clutter were found."),
                                          parent);
    case OrganizerListModel::Kind::junk:
        return new ContentUnavailableView(L("No Significant Junk"), QStringLiteral("sparkles"),
                                          L("No large caches, logs or backups were found."), parent);
    }
    return nullptr;
}

// A note line: a small symbol and a wrapped caption text.
QWidget* noteLine(const QString& symbol, QLabel* text, QWidget* trailing, QWidget* parent)
{
    // Adding the label and the trailing widget to this layout makes them children of the line,
    // whatever parent they were created with. Deleting the line therefore removes the complete
    // note, which rebuild relies on.
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new SymbolView(symbol, 12, line);
    icon->setTint(line->palette().color(QPalette::PlaceholderText));
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    if (trailing)
        row->addWidget(trailing);
    return line;
}

} // namespace

// m_list has to exist before the body runs, because kind() asks it for the kind.
OrganizerListTab::OrganizerListTab(Kind kind, OrganizerModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_list(new OrganizerListModel(kind, model, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* notes = new QWidget(this);
    m_notes = new QVBoxLayout(notes);
    m_notes->setContentsMargins(16, 0, 16, 8);
    m_notes->setSpacing(4);
    column->addWidget(notes);

    m_stack = new QStackedWidget(this);
    // An empty page for the Junk tab while there is no junk result: the placeholder would claim
    // that a search had found nothing.
    m_nothing = new QWidget(m_stack);
    m_stack->addWidget(m_nothing);
    m_placeholder = placeholderFor(kind, m_stack);
    m_stack->addWidget(m_placeholder);

    m_content = new QWidget(m_stack);
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    m_view = new QListView(m_content);
    m_view->setModel(m_list);
    // setItemDelegate takes no ownership, so the view is made the parent to delete the delegate
    // with it.
    m_delegate = new OrganizerRowDelegate(m_view);
    m_view->setItemDelegate(m_delegate);
    // Every row of a tab has one height, so the view never measures the rows.
    m_view->setUniformItemSizes(true);
    // Choosing happens through the check states kept in OrganizerModel; a second selection in the
    // view would have no effect on the actions.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFrameShape(QFrame::NoFrame);
    // Move events then also arrive while no mouse button is held.
    m_view->setMouseTracking(true);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->addWidget(m_view, 1);
    auto* divider = new QFrame(m_content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    content->addWidget(divider);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 12, 12, 12);
    bar->setSpacing(8);
    // The label follows what selectAll does: it takes every move, but only the high-confidence
    // candidates or junk items.
    m_selectAll = new QPushButton(kind == Kind::moves ? L("Select All") : L("Select All “Safe”"), m_content);
    m_selectNone = new QPushButton(L("Select None"), m_content);
    bar->addWidget(m_selectAll);
    bar->addWidget(m_selectNone);
    bar->addStretch(1);
    // On the moves tab m_summary stays null; refresh uses it only in the two other branches.
    if (kind != Kind::moves) {
        m_summary = plainLabel(QString(), TextStyle::body, m_content);
        makeSecondary(m_summary);
        bar->addWidget(m_summary);
        m_action = new QPushButton(L("Move to Trash…"), m_content);
        m_action->setIcon(SymbolIcon::icon(QStringLiteral("trash"), SystemColor::red()));
        QPalette palette = m_action->palette();
        palette.setColor(QPalette::ButtonText, SystemColor::red());
        m_action->setPalette(palette);
    } else {
        // Created without a text, because refresh writes the number of chosen moves into it.
        m_action = new QPushButton(m_content);
        m_action->setDefault(true);
    }
    bar->addWidget(m_action);
    content->addLayout(bar);
    m_stack->addWidget(m_content);
    column->addWidget(m_stack, 1);

    connect(m_selectAll, &QPushButton::clicked, this, &OrganizerListTab::selectAll);
    connect(m_selectNone, &QPushButton::clicked, this, &OrganizerListTab::selectNone);
    connect(m_action, &QPushButton::clicked, this, &OrganizerListTab::act);
    // The delegate reports a row number, which is turned into a path at once, since row numbers
    // lose their meaning at the next rebuild.
    connect(m_delegate, &OrganizerRowDelegate::previewRequested, this,
            [this](int row) { emit previewRequested(m_list->path(row)); });
    connect(m_delegate, &OrganizerRowDelegate::trashRequested, this, &OrganizerListTab::rowTrash);
    connect(m_delegate, &OrganizerRowDelegate::revealRequested, this,
            [](const QString& path) { FileManagerReveal::reveal(path); });
    // Qt calls slots in the order of their connection. m_list connected itself in its constructor,
    // so its rows are already rebuilt when this tab's rebuild asks for rowCount. Connecting the
    // tab first would choose the page by the old rows.
    connect(&m_model, &OrganizerModel::reportChanged, this, &OrganizerListTab::rebuild);
    connect(&m_model, &OrganizerModel::selectionChanged, this, &OrganizerListTab::refresh);
    connect(&m_model, &OrganizerModel::phaseChanged, this, &OrganizerListTab::refresh);
    // Comes last because rebuild and refresh touch the stack, the notes and the buttons made
    // above.
    rebuild();
}

bool OrganizerListTab::showsList() const
{
    return m_stack->currentWidget() == m_content;
}

QStringList OrganizerListTab::notes() const
{
    QStringList texts;
    for (const QLabel* label : m_noteLabels)
        texts.append(label->text());
    return texts;
}

void OrganizerListTab::rebuild()
{
    // takeAt hands over the layout item but not its widget, so both are disposed of. The widget is
    // hidden at once because deleteLater waits for the event loop, and the old note would stay
    // visible next to the new ones until then.
    while (QLayoutItem* item = m_notes->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The labels go away with their lines, so the list is emptied before notes() can read a
    // deleted one.
    m_noteLabels.clear();

    const std::optional<OrganizationReport>& report = m_model.report();
    if (kind() == Kind::junk) {
        // Without a junk result there are neither notes nor a placeholder. refresh still runs, so
        // that the bar doesn't keep the figures of an earlier report.
        if (!report || !report->junk) {
            m_stack->setCurrentWidget(m_nothing);
            refresh();
            return;
        }
        const JunkReport& junk = *report->junk;
        if (junk.trashBytes >= 1) {
            QLabel* text = secondaryText(
                L("Your Trash already holds %@. Empty it in Finder to free that space.",
                  {formatFileBytes(junk.trashBytes)}),
                TextStyle::caption, this);
            m_noteLabels.append(text);
            m_notes->addWidget(noteLine(QStringLiteral("trash"), text, nullptr, this));
        }
        const QString link = QString::fromUtf8(fullDiskAccessLink);
        for (const QString& place : junk.inaccessible) {
            QLabel* text = secondaryText(place, TextStyle::caption, this);
            m_noteLabels.append(text);
            QPushButton* open = nullptr;
            if (hasSystemSettingsPage(link)) {
                open = new QPushButton(L("Open Privacy Settings"), this);
                open->setFlat(true);
                // The link is captured by value because the local string is gone by the time the
                // button is clicked.
                connect(open, &QPushButton::clicked, this, [link] { openSystemSettings(link); });
            }
            m_notes->addWidget(noteLine(QStringLiteral("lock"), text, open, this));
        }
    }
    // The notes sit outside the stack, so they stay visible above the placeholder when the list is
    // empty.
    m_stack->setCurrentWidget(m_list->rowCount() > 0 ? m_content : static_cast<QWidget*>(m_placeholder));
    if (!report && kind() != Kind::junk)
        m_stack->setCurrentWidget(m_placeholder);
    refresh();
}

// The action needs both a selection and an idle model: with 3 moves chosen during an analysis the
// button reads 3 but stays disabled until phaseChanged brings the tab back here.
void OrganizerListTab::refresh()
{
    const bool idle = m_model.isIdle();
    switch (kind()) {
    case Kind::moves: {
        const qsizetype count = m_model.selectedMoveCount();
        m_action->setText(L("Apply %@ Moves…", {count}));
        m_action->setEnabled(count > 0 && idle);
        break;
    }
    case Kind::candidates: {
        const qsizetype count = m_model.selectedCandidateCount();
        m_summary->setText(OrganizerTexts::selectionSummary(count, m_model.selectedTrashBytes()));
        m_action->setEnabled(count > 0 && idle);
        break;
    }
    case Kind::junk: {
        const qsizetype count = m_model.selectedJunkCount();
        m_summary->setText(OrganizerTexts::selectionSummary(count, m_model.selectedJunkBytes()));
        m_action->setEnabled(count > 0 && idle);
        break;
    }
    }
}

// For moves the selection is replaced by the complete set. For candidates and junk the
// high-confidence items are added to what is chosen, so a low-confidence item ticked by hand stays
// ticked: one such item and two high ones make three.
void OrganizerListTab::selectAll()
{
    const std::optional<OrganizationReport>& report = m_model.report();
    if (!report)
        return;
    switch (kind()) {
    case Kind::moves: {
        QSet<QString> sources;
        sources.reserve(report->moves.size());
        for (const PlannedMove& move : report->moves)
            sources.insert(move.source);
        m_model.setSelectedMoves(sources);
        break;
    }
    case Kind::candidates: {
        QStringList safe;
        for (const CleanupCandidate& candidate : report->candidates) {
            if (candidate.confidence == CleanupConfidence::high)
                safe.append(candidate.file.path());
        }
        m_model.selectCandidatePaths(safe, true);
        break;
    }
    case Kind::junk: {
        if (!report->junk)
            return;
        QStringList safe;
        for (const JunkItem& item : report->junk->items) {
            if (item.confidence == CleanupConfidence::high)
                safe.append(item.path);
        }
        m_model.selectJunkPaths(safe, true);
        break;
    }
    }
}

// The setters return early for an equal set, so a click with nothing chosen causes no signal.
void OrganizerListTab::selectNone()
{
    switch (kind()) {
    case Kind::moves: m_model.setSelectedMoves({}); break;
    case Kind::candidates: m_model.setSelectedCandidates({}); break;
    case Kind::junk: m_model.setSelectedJunk({}); break;
    }
}

// Public, so it may be called without a click and asks the button whether the action is allowed.
// Moves and candidates need no payload, because OrganizerModel collects them from its own
// selection; trashJunk takes a list, which is built here.
void OrganizerListTab::act()
{
    if (!m_action->isEnabled())
        return;
    switch (kind()) {
    case Kind::moves: emit applyRequested(); break;
    case Kind::candidates: emit trashRequested(); break;
    case Kind::junk: {
        const std::optional<OrganizationReport>& report = m_model.report();
        if (!report || !report->junk)
            return;
        QList<JunkItem> chosen;
        for (const JunkItem& item : report->junk->items) {
            if (m_model.selectedJunk().contains(item.path))
                chosen.append(item);
        }
        // A selected path need not occur in the report, so the list can be empty although the
        // button was enabled.
        if (!chosen.isEmpty())
            emit junkTrashRequested(chosen);
        break;
    }
    }
}

void OrganizerListTab::rowTrash(int row)
{
    // The phase is tested again here, because a row's button doesn't go through m_action and its
    // enabled state.
    if (!m_model.isIdle())
        return;
    // A planned move knows its source path but not the scan's entry, which is looked up; if the
    // scan has none, nothing is emitted. A candidate carries its file with it.
    if (const PlannedMove* move = m_list->move(row)) {
        if (const std::optional<ScannedFile> file = m_model.scannedFile(move->source))
            emit fileTrashRequested(*file);
    } else if (const CleanupCandidate* candidate = m_list->candidate(row)) {
        emit fileTrashRequested(candidate->file);
    } else if (const JunkItem* item = m_list->junkItem(row)) {
        // Sent as a list of one, so that the receiver handles a row and the bottom bar in the same
        // way.
        emit junkTrashRequested({*item});
    }
}

} // namespace velmora::app
