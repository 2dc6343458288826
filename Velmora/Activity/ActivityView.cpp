#include "Activity/ActivityView.h"

#include "Activity/ActivityLogModel.h"
#include "Activity/ActivityTableModel.h"
#include "Activity/StatusBadgeDelegate.h"
#include "AppModel/AppModel.h"
#include "Design/EmptyStateView.h"
#include "Design/NoticeBanner.h"
#include "Design/ScreenLayout.h"
#include "Design/SymbolIcon.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace velmora::app {

namespace {

struct ColumnWidth {
    int minimum;
    int ideal;
};

// Minimum and ideal widths of the columns before the result, which takes the rest.
constexpr ColumnWidth columnWidths[] = {{110, 130}, {120, 170}, {90, 110}, {60, 70}};
constexpr int resultLines = 2;

} // namespace

ActivityView::ActivityView(ActivityLogModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    m_reload = new QToolButton(this);
    m_reload->setText(L("Reload"));
    m_reload->setToolTip(L("Reload the activity log"));
    m_reload->setIcon(SymbolIcon::icon(QStringLiteral("arrow.clockwise"), palette().color(QPalette::ButtonText)));
    m_reload->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_reload, &QToolButton::clicked, &m_model, &ActivityLogModel::load);

    m_column = screenLayout(this, Feature::activity, m_reload);

    m_table = new QTableView(this);
    m_table->setModel(m_model.table());
    m_table->setItemDelegateForColumn(ActivityTableModel::statusColumn, new StatusBadgeDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setWordWrap(true);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() * resultLines + 8);
    QHeaderView* header = m_table->horizontalHeader();
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < ActivityTableModel::resultColumn; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        // Wide enough for the header, whose text may be longer in other languages.
        m_table->setColumnWidth(column, std::max(columnWidths[column].ideal, header->sectionSizeHint(column)));
    }
    header->setMinimumSectionSize(columnWidths[ActivityTableModel::durationColumn].minimum);
    header->setStretchLastSection(true);

    m_placeholder = new EmptyStateView(
        Feature::activity, L("No Activity Yet"),
        L("Every change Quenfold makes to your files or mail is recorded here with its real outcome."), {}, this);

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_placeholder);
    m_stack->addWidget(m_table);
    m_column->addWidget(m_stack, 1);

    // Rows are identified by their record: the selected one stays selected
    // when a reload brings it back.
    connect(m_model.table(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex current = m_table->selectionModel()->currentIndex();
        m_selectedID = m_table->selectionModel()->hasSelection() && current.isValid()
            ? std::optional<QUuid>(m_model.records().at(current.row()).id)
            : std::nullopt;
    });
    connect(m_model.table(), &QAbstractItemModel::modelReset, this, [this] {
        const int row = m_selectedID ? m_model.table()->rowOf(*m_selectedID) : -1;
        if (row >= 0)
            m_table->selectRow(row);
    });
    connect(&m_model, &ActivityLogModel::recordsChanged, this, &ActivityView::showRecords);
    connect(&m_model, &ActivityLogModel::loadErrorChanged, this, &ActivityView::showError);
    showRecords();
    showError();
}

ActivityView* ActivityView::create(AppModel& app, QWidget* parent)
{
    auto* model = new ActivityLogModel(ActivityLogModel::fetchFrom(app.store()));
    auto* view = new ActivityView(*model, parent);
    // Deleted with the view, after its widgets.
    model->setParent(view);
    connect(&app, &AppModel::activityVersionChanged, model, &ActivityLogModel::load);
    model->load();
    return view;
}

bool ActivityView::showsTable() const
{
    return m_stack->currentWidget() == m_table;
}

void ActivityView::showRecords()
{
    m_stack->setCurrentWidget(m_model.isEmpty() ? static_cast<QWidget*>(m_placeholder) : m_table);
}

void ActivityView::showError()
{
    if (m_banner) {
        // The banner may be running its own dismiss action right now.
        m_banner->hide();
        m_banner->deleteLater();
        m_banner = nullptr;
    }
    if (!m_model.loadError())
        return;
    m_banner = new NoticeBanner(NoticeBanner::Kind::error, *m_model.loadError(), [this] { m_model.dismissError(); },
                                this);
    m_column->insertWidget(2, m_banner);
}

} // namespace velmora::app
