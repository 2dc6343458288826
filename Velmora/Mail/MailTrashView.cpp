/*
 * Two nested stacks make up the Trash page: the outer one switches between the placeholder with
 * its open button and the page, the inner one between the message list and the empty state. The
 * buttons ask MailModel to load or to change the selection, and the widgets follow its
 * trashChanged and phaseChanged signals through reload and refresh. Permanent deletion is only
 * announced by a signal here, never carried out.
 */
#include "Mail/MailTrashView.h"

#include "Design/Brand.h"
#include "Design/CleanupPage.h"
#include "Design/EmptyStateView.h"
#include "Design/Feature.h"
#include "Design/StatTile.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Mail/MailListModel.h"
#include "Mail/MailModel.h"
#include "Mail/MailRowDelegate.h"
#include "Mail/MailViewParts.h"
#include "Store/ByteCountFormatter.h"
#include "Store/Localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace velmora::app {

// Both faces of each stack are built once and live as long as the view; later updates only switch
// and fill them. The tiles start with empty values, which refresh fills in.
MailTrashView::MailTrashView(MailModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    m_placeholder = new QWidget(m_stack);
    auto* placeholder = new QVBoxLayout(m_placeholder);
    placeholder->addStretch(1);
    auto* label = new QHBoxLayout;
    label->addStretch(1);
    label->addWidget(new SymbolView(QStringLiteral("trash"), 22, m_placeholder));
    label->addWidget(plainLabel(L("Mailbox Trash"), TextStyle::title2, m_placeholder, QFont::DemiBold));
    label->addStretch(1);
    placeholder->addLayout(label);
    QLabel* description = secondaryText(
        L("Shows what is in the Trash folder of your mailbox, so you can delete it permanently."), TextStyle::body,
        m_placeholder);
    description->setAlignment(Qt::AlignCenter);
    placeholder->addWidget(description);
    m_open = new QPushButton(L("Open Trash"), m_placeholder);
    connect(m_open, &QPushButton::clicked, &m_model, &MailModel::loadTrash);
    placeholder->addWidget(m_open, 0, Qt::AlignHCenter);
    placeholder->addStretch(1);
    m_stack->addWidget(m_placeholder);

    m_page = new QWidget(m_stack);
    auto* column = new QVBoxLayout(m_page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // refresh writes these tiles by index (0 count, 1 total size, 2 selected), so a change of
    // order here must be made there too.
    m_tiles = {
        new StatTile(L("E-mails in Trash"), QString(), QStringLiteral("trash.fill"), colors(Feature::mail)[1], m_page),
        new StatTile(L("Total size"), QString(), QStringLiteral("internaldrive.fill"), SystemColor::purple(), m_page),
        new StatTile(L("Selected to delete"), QString(), QStringLiteral("xmark.bin.fill"), SystemColor::red(), m_page),
    };
    column->addLayout(CleanupPage::tileRow(m_tiles, MailViewParts::tileSpacing, MailViewParts::tileMargins));
    auto* warningRow = new QHBoxLayout;
    warningRow->setContentsMargins(16, 8, 16, 8);
    warningRow->setSpacing(6);
    auto* warningSymbol = new SymbolView(QStringLiteral("exclamationmark.triangle"), 12, m_page);
    warningSymbol->setTint(palette().color(QPalette::PlaceholderText));
    warningRow->addWidget(warningSymbol);
    m_warning = secondaryText(L("E-mails deleted here are gone for good. Most providers also empty the Trash by "
                                "themselves after about 30 days."),
                              TextStyle::caption, m_page);
    warningRow->addWidget(m_warning, 1);
    column->addLayout(warningRow);

    m_listStack = new QStackedWidget(m_page);
    m_list = MailViewParts::makeList(m_listStack);
    // The model is a child of the list and goes with it. It has to exist before the first reload
    // at the end of the constructor, which calls it.
    m_listModel = new MailListModel(m_model, MailListModel::Mode::trash, m_list);
    m_list->setModel(m_listModel);
    m_listStack->addWidget(m_list);
    m_empty = new EmptyStateView(Feature::mail, L("The Trash is empty"), L("There is nothing to delete permanently."),
                                 {}, m_listStack);
    m_listStack->addWidget(m_empty);
    column->addWidget(m_listStack, 1);
    column->addWidget(MailViewParts::divider(m_page));

    QHBoxLayout* footer = MailViewParts::footerRow();
    m_selectAll = new QPushButton(L("Select All"), m_page);
    connect(m_selectAll, &QPushButton::clicked, this, &MailTrashView::selectAll);
    m_selectNone = new QPushButton(L("Select None"), m_page);
    // The empty set drops the whole selection, including starred messages, which "Select All"
    // would not have added.
    connect(m_selectNone, &QPushButton::clicked, this, [this] { m_model.setTrashSelectedIDs({}); });
    m_reload = new QPushButton(L("Reload"), m_page);
    connect(m_reload, &QPushButton::clicked, &m_model, &MailModel::loadTrash);
    m_selection = CleanupPage::selectionLabel(m_page);
    m_delete = CleanupPage::destructiveButton(L("Delete Permanently…"), m_page);
    // One signal is passed on as another, so whoever listens to deleteRequested decides what
    // follows the click.
    connect(m_delete, &QPushButton::clicked, this, &MailTrashView::deleteRequested);
    CleanupPage::fillFooter(footer, {m_selectAll, m_selectNone, m_reload}, m_selection, m_delete);
    column->addLayout(footer);
    m_stack->addWidget(m_page);

    // Changed Trash contents may need new rows, so they go through reload; a new phase only
    // affects which buttons are enabled, and refresh is enough.
    connect(&m_model, &MailModel::trashChanged, this, &MailTrashView::reload);
    connect(&m_model, &MailModel::phaseChanged, this, &MailTrashView::refresh);
    // The model may already hold a Trash report, and no signal would announce it to a view made
    // later.
    reload();
}

void MailTrashView::reload()
{
    // The rows are read again only when the listed messages changed; a
    // changed selection repaints the check boxes.
    QList<QString> ids;
    const QList<MailMessage> messages = m_model.trashMessages();
    ids.reserve(messages.size());
    for (const MailMessage& message : messages)
        ids.append(message.id());
    // The comparison includes the order: [a, b] turning into [b, a] reads the rows again, while
    // the same IDs in the same order only refresh the states. On the first call m_shownIDs is
    // empty, so an empty Trash also takes the second path.
    if (ids != m_shownIDs) {
        m_shownIDs = ids;
        m_listModel->reload();
    } else {
        m_listModel->refreshStates();
    }
    // Needed on both paths, since the tiles, the selection text and the delete button depend on
    // the selection as well as on the rows.
    refresh();
}

// Brings everything but the rows in line with the model. The buttons are set before the early
// return, so that "Open Trash" on the placeholder is also disabled while the model is busy.
void MailTrashView::refresh()
{
    const auto& report = m_model.trashReport();
    m_stack->setCurrentWidget(report ? m_page : m_placeholder);
    const bool idle = m_model.phase().isIdle();
    const qsizetype chosen = m_model.trashSelected().size();
    m_open->setEnabled(idle);
    m_reload->setEnabled(idle);
    // Deleting needs at least one chosen message and an idle model: 3 chosen during a running
    // phase leaves the button disabled.
    m_delete->setEnabled(chosen > 0 && idle);
    // Everything below reads the report and must stay after this check. Without one the page is
    // hidden, so its old values do no harm.
    if (!report)
        return;
    const qint64 chosenBytes = m_model.trashSelectedBytes();
    m_tiles[0]->setValue(QString::number(report->messages().size()));
    m_tiles[1]->setValue(formatFileBytes(report->totalBytes()));
    m_tiles[2]->setValue(QString::number(chosen));
    // The cast gives both branches one type; EmptyStateView and QTreeView pointers have no common
    // type the conditional could pick by itself.
    m_listStack->setCurrentWidget(report->messages().isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
    m_selectAll->setEnabled(!report->messages().isEmpty());
    m_selection->setText(L("%@ selected · %@", {chosen, formatFileBytes(chosenBytes)}));
}

bool MailTrashView::showsPlaceholder() const { return m_stack->currentWidget() == m_placeholder; }

// Looks at the inner stack only. While the placeholder is up, refresh returns before touching that
// stack, so this still gives the answer of the last report.
bool MailTrashView::showsEmptyState() const { return m_listStack->currentWidget() == m_empty; }

// Adds to the present selection instead of replacing it, so a starred message that was already
// chosen stays chosen. With s starred and selected and a and b unstarred, the result is s, a and
// b; with s not selected it is a and b.
void MailTrashView::selectAll()
{
    QSet<QString> chosen = m_model.trashSelected();
    for (const MailMessage& message : m_model.trashMessages()) {
        if (!message.isFlagged)
            chosen.insert(message.id());
    }
    m_model.setTrashSelectedIDs(std::move(chosen));
}

} // namespace velmora::app
