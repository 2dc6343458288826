/*
 * Shows the sorting rules as a list of rows in a dialog and passes what the user does to a
 * RulesListModel. The model holds the rules; the view keeps only widgets, which render() throws
 * away and builds anew each time the model signals a change. Row signals are turned into model
 * calls that name the rule by its id. New and existing rules are edited in a RuleEditView, whose
 * result goes to the model's save().
 */
#include "Organizer/RulesEditorView.h"

#include "Design/Brand.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Organizer/RuleEditView.h"
#include "Organizer/RulesListModel.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

namespace velmora::app {

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QPushButton* iconButton(const QString& symbol, const QColor& tint, const QString& tip, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setIcon(SymbolIcon::icon(symbol, tint));
    button->setFlat(true);
    button->setToolTip(tip);
    return button;
}

} // namespace

// The row keeps no rule: it shows the values passed in and reports clicks as signals, leaving the
// change to its owner. index and count serve to number the title and to switch off impossible
// moves.
RuleRow::RuleRow(const OrganizerRule& rule, qsizetype index, qsizetype count, const std::optional<QString>& problem,
                 QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);
    auto* on = new QCheckBox(this);
    // Set before toggled is connected, otherwise building a row for an enabled rule would report a
    // change.
    on->setChecked(rule.isEnabled);
    on->setAccessibleName(rule.name);
    connect(on, &QCheckBox::toggled, this, &RuleRow::toggled);
    row->addWidget(on, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = plainLabel(RulesListModel::rowTitle(rule, index), TextStyle::body, this, QFont::Medium);
    texts->addWidget(m_title);
    texts->addWidget(secondaryText(rule.summary(), TextStyle::caption, this));
    // The label is created even without a problem, then left empty and hidden.
    m_problem = plainLabel(problem ? QStringLiteral("⚠ ") + *problem : QString(), TextStyle::caption, this);
    m_problem->setStyleSheet(QStringLiteral("color: %1;").arg(SystemColor::orange().name()));
    m_problem->setWordWrap(true);
    m_problem->setVisible(problem.has_value());
    texts->addWidget(m_problem);
    row->addLayout(texts, 1);

    const QColor ink = palette().text().color();
    m_up = iconButton(QStringLiteral("arrow.up"), ink, L("Move up (checked earlier)"), this);
    // The first row cannot move up and the last cannot move down: with 3 rules, index 2 gives 3 <
    // 3 and disables the down button. A single rule has both disabled.
    m_up->setEnabled(index > 0);
    // The offset counts in list positions, so -1 is one place nearer the top, where rules are
    // checked earlier.
    connect(m_up, &QPushButton::clicked, this, [this] { emit moveRequested(-1); });
    m_down = iconButton(QStringLiteral("arrow.down"), ink, L("Move down"), this);
    m_down->setEnabled(index + 1 < count);
    connect(m_down, &QPushButton::clicked, this, [this] { emit moveRequested(1); });
    auto* edit = new QPushButton(L("Edit…"), this);
    edit->setFlat(true);
    connect(edit, &QPushButton::clicked, this, &RuleRow::editRequested);
    auto* remove = iconButton(QStringLiteral("trash"), SystemColor::red(), L("Delete rule"), this);
    connect(remove, &QPushButton::clicked, this, &RuleRow::deleteRequested);
    for (QWidget* button : {static_cast<QWidget*>(m_up), static_cast<QWidget*>(m_down), static_cast<QWidget*>(edit),
                            static_cast<QWidget*>(remove)})
        row->addWidget(button, 0, Qt::AlignTop);

    // The effect fades the row with everything in it but disables nothing, so the checkbox can
    // still switch the rule back on. The row takes ownership of the effect.
    if (!rule.isEnabled) {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(disabledOpacity);
        setGraphicsEffect(dim);
    }
}

// Builds the fixed parts once: header, page stack and button bar. The list page stays empty until
// render() fills it, so m_stack, m_listHost and m_list must exist before the first call at the
// end.
RulesEditorView::RulesEditorView(AppServices& app, QWidget* parent)
    : QDialog(parent)
    , m_model(new RulesListModel(app, this))
{
    setObjectName(QStringLiteral("rulesEditor"));
    setWindowTitle(L("Sorting Rules"));
    setMinimumSize(minimumWidth, minimumHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 16, 16, 16);
    headerLayout->setSpacing(4);
    headerLayout->addWidget(plainLabel(L("Sorting Rules"), TextStyle::title3, header, QFont::DemiBold));
    headerLayout->addWidget(secondaryText(L("Rules are checked from top to bottom before the default sorting by "
                                            "type. The first rule whose conditions all match decides where a loose "
                                            "file goes."),
                                          TextStyle::body, header));
    layout->addWidget(header);
    layout->addWidget(divider(this));

    m_stack = new QStackedWidget(this);
    auto* empty = new QWidget(m_stack);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    auto* emptyIcon = new SymbolView(QStringLiteral("list.bullet.indent"), 40, empty);
    emptyLayout->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(plainLabel(L("No Rules Yet"), TextStyle::title3, empty, QFont::DemiBold), 0,
                           Qt::AlignHCenter);
    auto* description = secondaryText(
        L("Without rules, loose files are sorted into folders by type (Images, PDFs & Documents, …)."),
        TextStyle::body, empty);
    description->setAlignment(Qt::AlignHCenter);
    emptyLayout->addWidget(description);
    auto* emptyActions = new QHBoxLayout;
    emptyActions->addStretch(1);
    auto* emptyAdd = new QPushButton(L("Add Rule"), empty);
    connect(emptyAdd, &QPushButton::clicked, this, &RulesEditorView::startNew);
    emptyActions->addWidget(emptyAdd);
    emptyActions->addWidget(makeExampleMenu(empty));
    emptyActions->addStretch(1);
    emptyLayout->addLayout(emptyActions);
    emptyLayout->addStretch(1);
    // Must be the first page added: render() and showsEmptyState() take page 0 for the empty state
    // and page 1 for the list.
    m_stack->addWidget(empty);

    auto* scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_listHost = new QWidget(scroll);
    m_list = new QVBoxLayout(m_listHost);
    scroll->setWidget(m_listHost);
    m_stack->addWidget(scroll);
    layout->addWidget(m_stack, 1);
    layout->addWidget(divider(this));

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 12, 12, 12);
    auto* add = new QPushButton(SymbolIcon::icon(QStringLiteral("plus"), palette().text().color()), L("Add Rule"),
                                this);
    connect(add, &QPushButton::clicked, this, &RulesEditorView::startNew);
    bar->addWidget(add);
    bar->addWidget(makeExampleMenu(this));
    bar->addStretch(1);
    auto* done = new QPushButton(L("Done"), this);
    done->setDefault(true);
    // Only closes the dialog. There is nothing to save at this point, since each action in the
    // list has already gone to the model.
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    bar->addWidget(done);
    layout->addLayout(bar);

    // Connected before the first render(), which has to be called by hand because it shows the
    // rules the model starts with.
    connect(m_model, &RulesListModel::changed, this, &RulesEditorView::render);
    render();
}

// Called once for the empty page and once for the bar, so each button has a menu of its own.
// setMenu() does not take ownership; the menu is freed because the button is its parent. An entry
// passes on its position in OrganizerRule::examples(), not the rule itself.
QPushButton* RulesEditorView::makeExampleMenu(QWidget* parent)
{
    auto* button = new QPushButton(L("Add an Example"), parent);
    auto* menu = new QMenu(button);
    const QList<OrganizerRule>& examples = OrganizerRule::examples();
    for (qsizetype index = 0; index < examples.size(); ++index)
        menu->addAction(examples[index].name, this, [this, index] { m_model->addExample(index); });
    button->setMenu(menu);
    return button;
}

// Reads the page on display, so the answer is that of the latest render().
bool RulesEditorView::showsEmptyState() const
{
    return m_stack->currentIndex() == 0;
}

void RulesEditorView::startNew()
{
    openEditor(RulesListModel::newRule(), true);
}

void RulesEditorView::edit(const OrganizerRule& rule)
{
    openEditor(rule, false);
}

// Opens at most one editor: while m_editor is set, further requests are ignored. New and edited
// rules share the same save callback, so isNew only reaches the editor's button label.
void RulesEditorView::openEditor(const OrganizerRule& rule, bool isNew)
{
    if (m_editor)
        return;
    // The callback may capture this because the editor is a child of this dialog and cannot
    // outlive it.
    m_editor = new RuleEditView(rule, isNew, [this](const OrganizerRule& saved) { m_model->save(saved); }, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    // Cleared as soon as the editor finishes, whether saved or cancelled, so that the next request
    // passes the test above.
    connect(m_editor, &QDialog::finished, this, [this] { m_editor = nullptr; });
    // open() returns at once, unlike exec(), so the editor has to live on the heap and delete
    // itself on closing.
    m_editor->open();
}

// Rebuilds all rows, since a single move changes the numbering and the arrow buttons of other rows
// as well.
void RulesEditorView::render()
{
    // Deferred because the change may have been started by a signal of one of these rows, which
    // must not be destroyed while still emitting it.
    for (RuleRow* row : m_rows)
        row->deleteLater();
    m_rows.clear();
    // Removes the layout items, including the final stretch; the row widgets were dealt with
    // above, as an item does not own its widget.
    while (QLayoutItem* item = m_list->takeAt(0))
        delete item;

    const QList<OrganizerRule> rules = m_model->rules();
    m_stack->setCurrentIndex(rules.isEmpty() ? 0 : 1);
    for (qsizetype index = 0; index < rules.size(); ++index) {
        const OrganizerRule& rule = rules[index];
        auto* row = new RuleRow(rule, index, rules.size(), m_model->problem(rule), m_listHost);
        // Copied because the handlers run long after the local list is gone. An id also keeps
        // naming the same rule when positions shift.
        const QUuid id = rule.id;
        connect(row, &RuleRow::toggled, m_model,
                [this, id](bool on) { m_model->update(id, [on](OrganizerRule& changed) { changed.isEnabled = on; }); });
        connect(row, &RuleRow::moveRequested, m_model, [this, id](int offset) { m_model->move(id, offset); });
        connect(row, &RuleRow::deleteRequested, m_model, [this, id] { m_model->remove(id); });
        // Captures the whole rule by value, so the editor starts from exactly what this row shows.
        connect(row, &RuleRow::editRequested, this, [this, rule] { edit(rule); });
        m_list->addWidget(row);
        m_rows.append(row);
    }
    // Takes up the spare height, so a few rows stay together at the top.
    m_list->addStretch(1);
}

} // namespace velmora::app
