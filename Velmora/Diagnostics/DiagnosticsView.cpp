/*
 * Stacks the screen's three sections in one column and keeps them in step with a DiagnosticsModel.
 * The constructor builds the sections first, because the show methods write to widgets the
 * builders create. It then connects the model's two signals and calls both show methods once for
 * the opening state. From then on a click or a new filter choice goes to the model, and the
 * widgets are refreshed when its signals call showDatabase() or showEntries(). create() ties the
 * screen to the application: it supplies the model and follows the settings for the folder count.
 */
#include "Diagnostics/DiagnosticsView.h"

#include "AppModel/AppModel.h"
#include "AppModel/BuildInfo.h"
#include "Design/Brand.h"
#include "Design/Card.h"
#include "Design/ScreenLayout.h"
#include "Design/SectionTitle.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Diagnostics/DiagnosticsModel.h"
#include "Diagnostics/LogEntryTableModel.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>

namespace velmora::app {

namespace {

// At least this wide; wider where a level's label needs it.
constexpr int levelColumnWidth = 58;
constexpr int categoryColumnWidth = 70;
// Sets the height of the recent errors list, not a limit on its rows; further rows are reached by
// scrolling.
constexpr int recentErrorRowsShown = 5;

// Sets up both lists, recent errors and session log, so that their columns look alike. They are
// for reading only, with no selection and no keyboard focus. The header is hidden but still
// governs the column widths.
QTreeView* logEntryView(LogEntryTableModel* model, QWidget* parent)
{
    auto* view = new QTreeView(parent);
    view->setModel(model);
    view->setRootIsDecorated(false);
    // Lets the tree measure one row and reuse its height, which keeps a long log quick to lay out.
    // It holds only while no row is taller than the others.
    view->setUniformRowHeights(true);
    view->setHeaderHidden(true);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
    view->setFont(font(TextStyle::caption));
    view->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = view->header();
    // The message column is last and takes the width the other three leave. Longer text is cut
    // with an ellipsis, and the model's tooltip gives it in full.
    header->setStretchLastSection(true);
    header->setSectionResizeMode(LogEntryTableModel::timeColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(LogEntryTableModel::levelColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(LogEntryTableModel::categoryColumn, QHeaderView::Fixed);
    // The measuring font and the upper-casing below must match what LogEntryTableModel returns for
    // the level column, or labels could be cut off.
    QFont levelFont = view->font();
    levelFont.setBold(true);
    // Starts from the minimum and grows to the widest label plus 8 pixels. A widest label of 40
    // gives 48, so the column stays at 58; one of 61 makes it 69.
    int levelWidth = levelColumnWidth;
    for (LogLevel level : allCases<LogLevel>())
        levelWidth = std::max(levelWidth, QFontMetrics(levelFont).horizontalAdvance(label(level).toUpper()) + 8);
    header->resizeSection(LogEntryTableModel::levelColumn, levelWidth);
    header->resizeSection(LogEntryTableModel::categoryColumn, categoryColumnWidth);
    return view;
}

// Stands in for an empty list; the top left alignment puts the text where the first row would be.
QLabel* emptyText(const QString& text, QWidget* parent)
{
    auto* label = plainLabel(text, TextStyle::body, parent);
    makeSecondary(label);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The text can be selected with the mouse, so that version and system details can be copied.
QLabel* valueLabel(const QString& text, QWidget* parent)
{
    auto* label = plainLabel(text, TextStyle::body, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long system or version line wraps in a narrow window.
    label->setWordWrap(true);
    return label;
}

} // namespace

DiagnosticsView::DiagnosticsView(DiagnosticsModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    QVBoxLayout* column = screenLayout(this, Feature::diagnostics);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 16, 20, 20);
    body->setSpacing(10);
    body->addWidget(new SectionTitle(L("Status"), this));
    body->addWidget(buildStatus());
    body->addSpacing(6);
    body->addWidget(new SectionTitle(L("Recent errors"), this));
    body->addWidget(buildRecentErrors());
    body->addSpacing(6);
    // The stretch of 1 gives the log the spare height; the sections above it get none.
    body->addWidget(buildLog(), 1);
    column->addLayout(body, 1);

    connect(&m_model, &DiagnosticsModel::databaseChanged, this, &DiagnosticsView::showDatabase);
    connect(&m_model, &DiagnosticsModel::entriesChanged, this, &DiagnosticsView::showEntries);
    showDatabase();
    showEntries();
}

DiagnosticsView* DiagnosticsView::create(AppModel& app, QWidget* parent)
{
    // Made without a parent because the view's constructor already needs the model, so ownership
    // can be handed over only once the view exists.
    auto* model = new DiagnosticsModel(app.log(), app.store(), app.databaseError());
    auto* view = new DiagnosticsView(*model, parent);
    // Deleted with the view, after its widgets.
    model->setParent(view);
    // The view is the connection's context, so the lambda is no longer called once the view is
    // gone. It holds `app` by reference, so `app` must outlive the view.
    const auto showFolders = [&app, view] { view->setAuthorizedFolderCount(app.settings().authorizedDirectories.size()); };
    connect(&app, &AppModel::settingsChanged, view, showFolders);
    // The signal reports only later changes; without this call the row would keep the 0 that
    // buildStatus() puts there.
    showFolders();
    return view;
}

QWidget* DiagnosticsView::buildStatus()
{
    auto* content = new QWidget(this);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);

    auto* database = new QHBoxLayout;
    database->setSpacing(10);
    m_databaseSymbol = new SymbolView(QStringLiteral("checkmark.circle.fill"), 18, content);
    database->addWidget(m_databaseSymbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(L("Database"), TextStyle::body, content));
    m_databaseDetail = plainLabel(QString(), TextStyle::caption, content);
    m_databaseDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_databaseDetail->setWordWrap(true);
    makeSecondary(m_databaseDetail);
    texts->addWidget(m_databaseDetail);
    database->addLayout(texts, 1);
    m_integrityButton = new QPushButton(content);
    // The click only starts the check. The button's title and enabled state change when
    // databaseChanged leads to showDatabase().
    connect(m_integrityButton, &QPushButton::clicked, &m_model, &DiagnosticsModel::runIntegrityCheck);
    // Under the database's details: beside a long path it widened the page.
    texts->addWidget(m_integrityButton, 0, Qt::AlignLeft);
    rows->addLayout(database);

    auto* facts = new QFormLayout;
    facts->setLabelAlignment(Qt::AlignLeft);
    facts->setHorizontalSpacing(24);
    m_authorizedFolders = valueLabel(DiagnosticsModel::authorizedFoldersText(0), content);
    facts->addRow(plainLabel(L("Authorized folders"), TextStyle::body, content), m_authorizedFolders);
    facts->addRow(plainLabel(L("App"), TextStyle::body, content),
                  valueLabel(DiagnosticsModel::appVersionText(BuildInfo::version(), BuildInfo::commit()),
                             content));
    facts->addRow(plainLabel(L("System"), TextStyle::body, content),
                  valueLabel(DiagnosticsModel::systemText(), content));
    rows->addLayout(facts);
    return card(content, 16);
}

QWidget* DiagnosticsView::buildRecentErrors()
{
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    m_noErrors = emptyText(L("No errors recorded in this session."), section);
    m_errorsView = logEntryView(m_model.recentErrors(), section);
    // Room for five lines of the view's font plus 16 pixels: a line spacing of 14 gives 14 * 5 +
    // 16 = 86. The height stays the same with fewer errors.
    m_errorsView->setFixedHeight(m_errorsView->fontMetrics().lineSpacing() * recentErrorRowsShown + 16);
    column->addWidget(m_noErrors);
    column->addWidget(m_errorsView);
    return section;
}

QWidget* DiagnosticsView::buildLog()
{
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->addWidget(new SectionTitle(L("Log (this session)"), section), 1);
    m_clear = new QPushButton(L("Clear"), section);
    m_clear->setFlat(true);
    connect(m_clear, &QPushButton::clicked, &m_model, &DiagnosticsModel::clear);
    header->addWidget(m_clear);
    column->addLayout(header);

    auto* picker = new QHBoxLayout;
    picker->addWidget(plainLabel(L("Show"), TextStyle::body, section));
    m_filter = new QComboBox(section);
    // Each entry carries its level's raw value as data, so finding and reading a level depends
    // neither on the translated text nor on the position in the list.
    for (LogLevel level : allCases<LogLevel>())
        m_filter->addItem(L("%@ and above", {label(level)}), toRaw(level));
    // Filling the box and choosing the model's present filter both change the index. The
    // connection is made afterwards so that neither is sent back to the model as a user's choice.
    m_filter->setCurrentIndex(m_filter->findData(toRaw(m_model.filter())));
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (const auto level = fromRaw<LogLevel>(m_filter->itemData(index).toInt()))
            m_model.setFilter(*level);
    });
    picker->addWidget(m_filter);
    picker->addStretch(1);
    column->addLayout(picker);

    m_noEntries = emptyText(L("No log entries at this level."), section);
    m_logView = logEntryView(m_model.logRows(), section);
    column->addWidget(m_noEntries);
    column->addWidget(m_logView, 1);
    // Matters when the list is hidden: this spacer then takes the free height and keeps the empty
    // text directly under the picker. While the list is shown, its stretch of 1 takes the space.
    column->addStretch(0);
    return section;
}

bool DiagnosticsView::showsRecentErrors() const
{
    // isHidden() reports what showEntries() set on the list itself. isVisible() would also be
    // false whenever a parent is not on screen, for instance before the window is first shown.
    return !m_errorsView->isHidden();
}

bool DiagnosticsView::showsLog() const
{
    return !m_logView->isHidden();
}

void DiagnosticsView::setAuthorizedFolderCount(qsizetype count)
{
    m_authorizedFolders->setText(DiagnosticsModel::authorizedFoldersText(count));
}

// Rereads the whole database row from the model, so it can be called at any time and in any order
// with showEntries().
void DiagnosticsView::showDatabase()
{
    const bool ok = m_model.databaseOk();
    m_databaseSymbol->setSymbol(ok ? QStringLiteral("checkmark.circle.fill")
                                   : QStringLiteral("exclamationmark.circle.fill"));
    m_databaseSymbol->setTint(ok ? SystemColor::green() : SystemColor::orange());
    // Gives screen readers the state that is otherwise told only by the symbol's shape and colour.
    m_databaseSymbol->setAccessibleName(ok ? L("OK") : L("Problem"));
    m_databaseDetail->setText(m_model.databaseDetail());
    m_integrityButton->setText(m_model.integrityButtonTitle());
    m_integrityButton->setEnabled(m_model.canCheckIntegrity());
}

// Shows either the list or its empty text in both sections. It goes by the row counts at the
// moment of the call, so the table models must hold their new rows before entriesChanged is
// emitted.
void DiagnosticsView::showEntries()
{
    const bool errors = m_model.recentErrors()->rowCount() > 0;
    m_errorsView->setVisible(errors);
    m_noErrors->setVisible(!errors);
    const bool entries = m_model.logRows()->rowCount() > 0;
    m_logView->setVisible(entries);
    m_noEntries->setVisible(!entries);
}

} // namespace velmora::app
