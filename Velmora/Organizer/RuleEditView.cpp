/*
 * Lets the user edit one rule in a dialog and hands the result to a callback. The name and
 * destination fields write into m_rule and the condition widgets into m_drafts; refresh() then
 * judges both together to set the save button and the warning. Adding, removing or changing the
 * kind of a condition goes through rebuildLines(), which recreates all condition widgets from
 * m_drafts. accept() merges the rule and the drafts, calls the callback and closes, while
 * cancelling leaves the caller's rule as it was.
 */
#include "Organizer/RuleEditView.h"

#include "Design/Brand.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace velmora::app {

namespace {

constexpr int kindPickerWidth = 170;
constexpr int numberFieldWidth = 90;
// Applied in both directions, so the field itself accepts negative numbers too; whether a value
// can be saved is left to canSave().
constexpr double numberFieldLimit = 1e12;

} // namespace

// The free function drafts() is called by its qualified name because the member drafts() hides it
// inside the class. Each field gets its starting text before its signal is connected, so filling
// the form does not count as an edit.
RuleEditView::RuleEditView(const OrganizerRule& rule, bool isNew, std::function<void(const OrganizerRule&)> save,
                           QWidget* parent)
    : QDialog(parent)
    , m_rule(rule)
    , m_drafts(velmora::app::drafts(rule))
    , m_onSave(std::move(save))
{
    setObjectName(QStringLiteral("ruleEditor"));
    setFixedSize(sheetWidth, sheetHeight);
    auto* layout = new QVBoxLayout(this);

    auto* nameForm = new QFormLayout;
    m_name = new QLineEdit(m_rule.name, this);
    m_name->setPlaceholderText(L("e.g. Invoices"));
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_rule.name = text;
        refresh();
    });
    nameForm->addRow(L("Rule name"), m_name);
    layout->addLayout(nameForm);

    auto* conditions = new QGroupBox(L("When ALL of these match"), this);
    auto* conditionsLayout = new QVBoxLayout(conditions);
    // The dialog has a fixed size, so a long list of conditions scrolls here instead of pushing
    // the destination and the buttons out.
    auto* scroll = new QScrollArea(conditions);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_linesHost = new QWidget(scroll);
    m_lines = new QVBoxLayout(m_linesHost);
    m_lines->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_linesHost);
    conditionsLayout->addWidget(scroll, 1);
    auto* add = new QPushButton(SymbolIcon::icon(QStringLiteral("plus.circle"), palette().text().color()),
                                L("Add Condition"), conditions);
    add->setFlat(true);
    connect(add, &QPushButton::clicked, this, &RuleEditView::addCondition);
    conditionsLayout->addWidget(add, 0, Qt::AlignLeft);
    layout->addWidget(conditions, 1);

    auto* destination = new QGroupBox(L("Move the file to"), this);
    auto* destinationLayout = new QVBoxLayout(destination);
    m_destination = new QLineEdit(m_rule.destination, destination);
    m_destination->setPlaceholderText(L("Invoices/{year}"));
    m_destination->setAccessibleName(L("Destination"));
    connect(m_destination, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_rule.destination = text;
        refresh();
    });
    destinationLayout->addWidget(m_destination);
    m_problem = plainLabel(QString(), TextStyle::caption, destination);
    m_problem->setStyleSheet(QStringLiteral("color: %1;").arg(SystemColor::orange().name()));
    destinationLayout->addWidget(m_problem);
    destinationLayout->addWidget(secondaryText(
        L("A folder name is created next to the file (in Desktop, Downloads, …). Use {year}, {month} or {type} to "
          "group automatically, or an absolute path such as ~/Documents/Invoices (it must be inside an authorized "
          "folder)."),
        TextStyle::caption, destination));
    layout->addWidget(destination);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(L("Cancel"), QDialogButtonBox::RejectRole);
    // isNew changes nothing but this label; both cases end in the same accept().
    m_save = buttons->addButton(isNew ? L("Add Rule") : L("Save"), QDialogButtonBox::AcceptRole);
    m_save->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &RuleEditView::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RuleEditView::reject);
    layout->addWidget(buttons);

    // Has to come last: it ends in refresh(), which uses m_save and m_problem, both null until
    // created above.
    rebuildLines();
}

// Null has two meanings here: the index is past the last line, or that line's kind has no text
// field.
QLineEdit* RuleEditView::textField(qsizetype index) const
{
    return index < m_textFields.size() ? m_textFields[index] : nullptr;
}

void RuleEditView::addCondition()
{
    m_drafts.append(ConditionDraft());
    rebuildLines();
}

// The last remaining condition cannot be removed; the same rule disables its remove button in
// rebuildLines().
void RuleEditView::removeCondition(const QUuid& id)
{
    if (m_drafts.size() < 2)
        return;
    m_drafts.removeIf([&id](const ConditionDraft& draft) { return draft.id == id; });
    rebuildLines();
}

// Choosing the kind already set does nothing, which spares the line's widgets a needless rebuild.
// Only the kind changes in the draft: text typed for a name condition is still there after
// switching to a category and back.
void RuleEditView::setKind(qsizetype index, ConditionDraft::Kind kind)
{
    if (index < 0 || index >= m_drafts.size() || m_drafts[index].kind == kind)
        return;
    m_drafts[index].kind = kind;
    rebuildLines();
}

// The signal handlers made here capture a line's index, not its draft. Those indexes stay right
// only because every change to the number of drafts is followed by a rebuild, so new code that
// inserts or removes drafts must call this too.
void RuleEditView::rebuildLines()
{
    // Lines are few; they are rebuilt whole when one is added, removed or
    // changes kind, never while a value is being typed.
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        // Deletion is deferred because the rebuild is often started by a widget of these very
        // lines, such as the clicked remove button or the kind picker, which must outlive its own
        // signal. The stretch at the end has no widget, hence the test.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        // takeAt() hands over the layout item, and deleting that item does not delete its widget.
        delete item;
    }
    m_textFields.clear();
    for (qsizetype index = 0; index < m_drafts.size(); ++index) {
        const ConditionDraft& draft = m_drafts[index];
        auto* line = new QWidget(m_linesHost);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto* kind = new QComboBox(line);
        kind->setFixedWidth(kindPickerWidth);
        for (ConditionDraft::Kind each : allCases<ConditionDraft::Kind>())
            kind->addItem(title(each), int(each));
        // The kind's number serves as its position in the list, and the handler below casts the
        // position back. allCases() must therefore list the kinds in numeric order starting at 0.
        kind->setCurrentIndex(int(draft.kind));
        // activated comes only from the user's choice, not from setCurrentIndex().
        connect(kind, &QComboBox::activated, this,
                [this, index](int chosen) { setKind(index, ConditionDraft::Kind(chosen)); });
        row->addWidget(kind);

        QLineEdit* text = nullptr;
        switch (draft.kind) {
        case ConditionDraft::Kind::nameContains:
        case ConditionDraft::Kind::extensionIs: {
            text = new QLineEdit(draft.text, line);
            const bool isName = draft.kind == ConditionDraft::Kind::nameContains;
            text->setPlaceholderText(isName ? L("invoice") : L("pdf, docx"));
            text->setAccessibleName(isName ? L("text") : L("extensions"));
            connect(text, &QLineEdit::textChanged, this, [this, index](const QString& value) {
                m_drafts[index].text = value;
                refresh();
            });
            row->addWidget(text, 1);
            break;
        }
        case ConditionDraft::Kind::categoryIs: {
            auto* category = new QComboBox(line);
            for (FileCategory each : allCases<FileCategory>())
                category->addItem(FileCategories::label(each), toRaw(each));
            // Looked up by position, so unlike the kinds above the categories need no particular
            // numbering.
            category->setCurrentIndex(int(allCases<FileCategory>().indexOf(draft.category)));
            connect(category, &QComboBox::activated, this,
                    [this, index](int chosen) { m_drafts[index].category = allCases<FileCategory>().at(chosen); });
            row->addWidget(category, 1);
            break;
        }
        case ConditionDraft::Kind::olderThan:
        case ConditionDraft::Kind::largerThan: {
            auto* number = new QDoubleSpinBox(line);
            number->setFixedWidth(numberFieldWidth);
            // Range and decimals come before the value, because the spin box clamps and rounds
            // what it is given: under its default maximum of 99.99 a stored 500 would become
            // 99.99.
            number->setRange(-numberFieldLimit, numberFieldLimit);
            number->setDecimals(2);
            number->setButtonSymbols(QAbstractSpinBox::NoButtons);
            number->setValue(draft.number);
            number->setAccessibleName(L("number"));
            connect(number, &QDoubleSpinBox::valueChanged, this, [this, index](double value) {
                m_drafts[index].number = value;
                refresh();
            });
            row->addWidget(number);
            row->addStretch(1);
            break;
        }
        }
        // Appended for every line, null where there is no text, so that m_textFields keeps the
        // same indexes as m_drafts.
        m_textFields.append(text);

        auto* remove = new QPushButton(line);
        remove->setIcon(SymbolIcon::icon(QStringLiteral("minus.circle"), palette().text().color()));
        remove->setFlat(true);
        remove->setToolTip(L("Remove condition"));
        remove->setEnabled(m_drafts.size() > 1);
        const QUuid id = draft.id;
        connect(remove, &QPushButton::clicked, this, [this, id] { removeCondition(id); });
        row->addWidget(remove);
        m_lines->addWidget(line);
    }
    m_lines->addStretch(1);
    refresh();
}

// An empty destination shows no warning, so a new rule does not open with a complaint; the save
// button is still decided by canSave() alone.
void RuleEditView::refresh()
{
    m_save->setEnabled(canSave(m_rule, m_drafts));
    const std::optional<QString> problem =
        m_rule.destination.isEmpty() ? std::nullopt : draftRule(m_rule, m_drafts).destinationProblem();
    m_problem->setVisible(problem.has_value());
    m_problem->setText(problem.value_or(QString()));
}

// Tests canSave() again because accept() is a virtual slot that can be called without the save
// button. The callback runs before the dialog closes.
void RuleEditView::accept()
{
    if (!canSave(m_rule, m_drafts))
        return;
    m_onSave(draftRule(m_rule, m_drafts));
    QDialog::accept();
}

} // namespace velmora::app
