/*
 * Builds the activity screen and keeps it in step with its model. The Reload button starts a load,
 * and the model's signals then switch between table and placeholder or replace the error banner.
 * Around each table reset the view remembers the selected record's id and selects its new row
 * afterwards. create() adds a model of its own, which also reloads when the application reports
 * newly written records.
 */
#include "Activity/ActivityView.h"

#include "Activity/ActivityLogModel.h"
#include "Activity/ActivityTableModel.h"
#include "Activity/ActivityTexts.h"
#include "Activity/StatusBadgeDelegate.h"
#include "AppModel/AppModel.h"
#include "Design/EmptyStateView.h"
#include "Design/NoticeBanner.h"
#include "Design/ScreenLayout.h"
#include "Design/SymbolIcon.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <numeric>

namespace velmora::app {

namespace {

struct ColumnWidth {
    int minimum;
    int ideal;
};

// Minimum and ideal widths of the columns before the result, which takes the rest.
constexpr ColumnWidth columnWidths[] = {{110, 130}, {120, 170}, {90, 110}, {60, 70}};
constexpr int resultLines = 2;
constexpr int widthStep = 4;

// The narrowest width from `from` on at which every text wraps into at most
// `lines` lines of `metrics`, none wider than the width.
int wrappedWidth(const QFontMetrics& metrics, const QStringList& texts, int lines, int from)
{
    // Both sides are checked, since an unbreakable word makes the text wider than the line and an
    // extra line makes it higher. With 2 lines and a line spacing of 16, texts up to 32 pixels
    // high pass.
    const auto fits = [&](int width) {
        return std::all_of(texts.cbegin(), texts.cend(), [&](const QString& text) {
            const QRect needed = metrics.boundingRect(QRect(0, 0, width, lines * metrics.lineSpacing() * 4),
                                                      Qt::TextWordWrap, text);
            return needed.width() <= width && needed.height() <= lines * metrics.lineSpacing();
        });
    };
    // The caller subtracts a margin from a column width, so the start is held at 1 or more.
    int width = std::max(from, 1);
    // A single word wider than any line stops the search at its own width.
    const int widest = std::accumulate(texts.cbegin(), texts.cend(), width, [&](int most, const QString& text) {
        return std::max(most, metrics.horizontalAdvance(text));
    });
    // Moves in steps of 4, so the result can lie up to 3 pixels above the narrowest fit: from 150,
    // a fit at 157 is found at 158. At the widest text's full width the search ends anyway.
    while (width < widest && !fits(width))
        width += widthStep;
    return width;
}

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
    // A view does not own its delegates, so the table is made the parent to delete it.
    m_table->setItemDelegateForColumn(ActivityTableModel::statusColumn, new StatusBadgeDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setWordWrap(true);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->verticalHeader()->hide();
    // Fixed room for two lines plus 8 pixels: a line spacing of 16 gives rows of 40.
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() * resultLines + 8);
    QHeaderView* header = m_table->horizontalHeader();
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Runs after setModel(), because the header has no sections to configure before that. The
    // result column is left out, as it stretches.
    for (int column = 0; column < ActivityTableModel::resultColumn; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        // Wide enough for the header, whose text may be longer in other languages.
        m_table->setColumnWidth(column, std::max(columnWidths[column].ideal, header->sectionSizeHint(column)));
    }
    // Every action's title whole on the row's two lines, in any language.
    const int cellMargin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1);
    const int action = ActivityTableModel::actionColumn;
    // The margin is taken off before the texts are measured and added back to the column. With a
    // margin of 6 and a column of 170 the search starts at 164, and the column stays at 170 if
    // every title fits there.
    m_table->setColumnWidth(action, cellMargin
                                         + wrappedWidth(m_table->fontMetrics(), ActivityTexts::actionTitles(),
                                                        resultLines, m_table->columnWidth(action) - cellMargin));
    // The header has one minimum for all its sections, so the smallest of the column minimums, 60,
    // is used.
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
        // The model still holds the old records at this signal, so the current row can be turned
        // into an id. The current index alone is not enough, as it can remain valid with nothing
        // selected.
        const QModelIndex current = m_table->selectionModel()->currentIndex();
        m_selectedID = m_table->selectionModel()->hasSelection() && current.isValid()
            ? std::optional<QUuid>(m_model.records().at(current.row()).id)
            : std::nullopt;
    });
    // Connected after setModel(), so the table's own reset, which clears the selection, runs
    // before this slot. Connected earlier, the restored selection would be lost again.
    connect(m_model.table(), &QAbstractItemModel::modelReset, this, [this] {
        // A record that is no longer among those loaded gives -1, and nothing is selected.
        const int row = m_selectedID ? m_model.table()->rowOf(*m_selectedID) : -1;
        if (row >= 0)
            m_table->selectRow(row);
    });
    connect(&m_model, &ActivityLogModel::recordsChanged, this, &ActivityView::showRecords);
    connect(&m_model, &ActivityLogModel::loadErrorChanged, this, &ActivityView::showError);
    // The signals report only later changes, so the records and error the model already has are
    // shown here.
    showRecords();
    showError();
}

ActivityView* ActivityView::create(AppModel& app, QWidget* parent)
{
    auto* model = new ActivityLogModel(ActivityLogModel::fetchFrom(app.store()));
    auto* view = new ActivityView(*model, parent);
    // Deleted with the view, after its widgets.
    model->setParent(view);
    // AppModel emits this once per round of writing, so ten records written together cause one
    // reload.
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
    // The cast gives both branches one type, since neither widget class converts to the other.
    m_stack->setCurrentWidget(m_model.isEmpty() ? static_cast<QWidget*>(m_placeholder) : m_table);
}

void ActivityView::showError()
{
    if (m_banner) {
        // The banner may be running its own dismiss action right now.
        m_banner->hide();
        m_banner->deleteLater();
        // Cleared at once, so errorBanner() reports no banner while the old widget still waits for
        // deletion.
        m_banner = nullptr;
    }
    if (!m_model.loadError())
        return;
    // Dismissing leads back here: dismissError() clears the message and emits loadErrorChanged,
    // and this method then removes the banner without making another.
    m_banner = new NoticeBanner(NoticeBanner::Kind::error, *m_model.loadError(), [this] { m_model.dismissError(); },
                                this);
    m_column->insertWidget(2, m_banner);
}

} // namespace velmora::app
