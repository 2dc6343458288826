/*
 * Builds the report screen once as a scrolling column and refills it from a ReportModel. Data
 * flows in a loop: picking a month calls setMonth() on the model, and the model's changed signal
 * runs refresh(), which writes the labels and tiles in place and rebuilds the error and breakdown
 * cards. Those two cards are the parts that come and go, so their pointers are null while nothing
 * is shown. create() sets up the model, loads it before the view exists and ties its lifetime to
 * the view.
 */
#include "Report/ReportView.h"

#include "AppModel/AppServices.h"
#include "Design/Brand.h"
#include "Design/Card.h"
#include "Design/ScreenLayout.h"
#include "Design/SectionTitle.h"
#include "Design/StatTile.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Report/ReportModel.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QSignalBlocker>

namespace velmora::app {

namespace {

constexpr int cardPadding = 16;
constexpr int pickerMaximumWidth = 280;
constexpr int summaryPointSize = 30;
// QProgressBar counts in integers, so fractions are scaled to thousandths to keep the bar's
// movement fine.
constexpr int progressSteps = 1000;

// Takes the second of the feature's colours, so that list needs at least two entries. Tiles and
// bars share it to match.
QColor reportTint()
{
    return colors(Feature::report)[1];
}

} // namespace

ReportView::ReportView(ReportModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    QVBoxLayout* page = screenLayout(this, Feature::report);

    auto* scroll = new QScrollArea(this);
    // The content follows the viewport's width, which lets the wrapping labels reflow instead of
    // scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(18);

    auto* pickerRow = new QHBoxLayout;
    pickerRow->addWidget(plainLabel(L("Month"), TextStyle::body, content));
    m_picker = new QComboBox(content);
    m_picker->setMaximumWidth(pickerMaximumWidth);
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A combo box reports index -1 when it has no selection, and there is no month to read from it
    // then.
    connect(m_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_model.setMonth(m_picker->itemData(index).toDateTime());
    });
    pickerRow->addWidget(m_picker);
    pickerRow->addStretch(1);
    m_column->addLayout(pickerRow);

    auto* summary = new QWidget(content);
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(0, 0, 0, 0);
    summaryColumn->setSpacing(6);
    m_summaryTitle = plainLabel(QString(), TextStyle::body, summary);
    // The font is copied, changed and set back because font() gives read-only access. Starting
    // from the label's own font keeps its family.
    QFont big = m_summaryTitle->font();
    big.setPointSize(summaryPointSize);
    big.setBold(true);
    m_summaryTitle->setFont(big);
    m_summaryTitle->setWordWrap(true);
    m_summaryLine = secondaryText(QString(), TextStyle::body, summary);
    summaryColumn->addWidget(m_summaryTitle);
    summaryColumn->addWidget(m_summaryLine);
    m_column->addWidget(card(summary, cardPadding));

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    m_itemsTile = new StatTile(L("Items removed"), QString(), QStringLiteral("trash.fill"), reportTint(), content);
    m_allTimeTile = new StatTile(L("Since you started"), QString(), QStringLiteral("sum"), reportTint(), content);
    tiles->addWidget(m_itemsTile, 1);
    tiles->addWidget(m_allTimeTile, 1);
    m_column->addLayout(tiles);

    // Kept as a member because showBreakdown() uses its position to place the breakdown card.
    m_note = secondaryText(L("Space is freed once you empty the Trash. The report keeps totals only, never file names, "
                             "and stays on your Mac."),
                           TextStyle::caption, content);
    m_column->addWidget(m_note);
    m_column->addStretch(1);

    scroll->setWidget(content);
    page->addWidget(scroll, 1);

    // The signal covers later changes only, so the first fill has to be called by hand, once all
    // the widgets it writes to exist.
    connect(&m_model, &ReportModel::changed, this, &ReportView::refresh);
    refresh();
}

ReportView* ReportView::create(AppServices& app, QWidget* parent)
{
    // Loaded before the view is constructed, because the constructor's refresh() already reads it.
    auto* model = new ReportModel;
    model->reload(app.savings(), app.log());
    auto* view = new ReportView(*model, parent);
    // Deleted with the view, after its widgets.
    model->setParent(view);
    // With the model as context object, the connection ends when the model is destroyed along with
    // the view, so the captured pointer is not used after that.
    connect(&app, &AppServices::savingsRecorded, model, [model, &app] { model->reload(app.savings(), app.log()); });
    return view;
}

void ReportView::refresh()
{
    showError();
    showMonths();
    m_summaryTitle->setText(m_model.summaryTitle());
    m_summaryLine->setText(m_model.summaryLine());
    m_itemsTile->setValue(m_model.itemsText());
    m_allTimeTile->setValue(m_model.allTimeText());
    showBreakdown();
}

void ReportView::showMonths()
{
    // Clearing and filling the picker changes its current index: the first item added to an empty
    // combo box becomes current. Unblocked, that would call setMonth() with the first month and
    // overwrite the user's choice in the middle of a refresh.
    const QSignalBlocker blocker(m_picker);
    m_picker->clear();
    for (const QDateTime& month : m_model.monthOptions())
        m_picker->addItem(m_model.monthLabel(month), month);
    // findData() gives -1 when the model's month is not among the options, which leaves the picker
    // without a selection.
    m_picker->setCurrentIndex(m_picker->findData(m_model.month()));
}

void ReportView::showError()
{
    // Deleting the old card also takes it out of the column, and deleting null does nothing. The
    // pointer is cleared at once because the early return below would otherwise leave it dangling.
    delete m_errorCard;
    m_errorCard = nullptr;
    if (!m_model.reportError())
        return;
    // Created without a parent: the card adopts the row when it wraps it, and the column's widget
    // adopts the card on insertion.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The symbol is as tall as one line of text, so with top alignment it sits beside the first
    // line of a wrapped message.
    const int glyph = QFontMetrics(app::font(TextStyle::body)).height();
    auto* icon = new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), glyph, row);
    icon->setTint(SystemColor::orange());
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* text = plainLabel(*m_model.reportError(), TextStyle::body, row);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, SystemColor::orange());
    text->setPalette(palette);
    layout->addWidget(text, 1);
    m_errorCard = card(row, cardPadding);
    // Index 0 puts the error above the month picker.
    m_column->insertWidget(0, m_errorCard);
}

void ReportView::showBreakdown()
{
    // Same delete and clear as in showError(), so a month without sources leaves no card behind.
    delete m_breakdownCard;
    m_breakdownCard = nullptr;
    const QList<ReportModel::SourceLine> lines = m_model.breakdown();
    if (lines.isEmpty())
        return;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new SectionTitle(L("Where it came from"), content));
    for (const ReportModel::SourceLine& line : lines) {
        auto* entry = new QVBoxLayout;
        entry->setSpacing(4);
        auto* texts = new QHBoxLayout;
        texts->addWidget(plainLabel(line.title, TextStyle::body, content), 1);
        auto* bytes = plainLabel(line.bytes, TextStyle::body, content);
        makeSecondary(bytes);
        texts->addWidget(bytes);
        entry->addLayout(texts);
        auto* bar = new QProgressBar(content);
        bar->setRange(0, progressSteps);
        // A fraction of 0.256 gives 256 of 1000 steps. Fractions are expected between 0 and 1,
        // since QProgressBar ignores a value outside its range.
        bar->setValue(qRound(line.fraction * progressSteps));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Highlight, reportTint());
        bar->setPalette(palette);
        entry->addWidget(bar);
        column->addLayout(entry);
    }
    m_breakdownCard = card(content, cardPadding);
    // The note's index is looked up on each rebuild because the error card shifts it: the note is
    // at 3 without that card and at 4 with it. Inserting there places the breakdown between the
    // tiles and the note.
    m_column->insertWidget(m_column->indexOf(m_note), m_breakdownCard);
}

} // namespace velmora::app
