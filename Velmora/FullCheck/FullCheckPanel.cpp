/*
 * Shows the state of a whole check in two cards, at most one visible at a time: progress while the
 * model runs, results once it has stopped and left a result. The progress rows are built a single
 * time by the constructor and then restyled, while the results are discarded and rebuilt at each
 * redraw. The model's change signal leads to render(), which picks the card and hands over to
 * renderProgress() or renderResults(). Clicks go the other way, to the model or the application
 * services, so the panel keeps no check state of its own.
 */
#include "FullCheck/FullCheckPanel.h"

#include "AppModel/AppServices.h"
#include "Cleaner/BrowserModel.h"
#include "Design/AddAllFoldersButton.h"
#include "Design/Brand.h"
#include "Design/Card.h"
#include "Design/FeatureIcon.h"
#include "Design/FittedLabel.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace velmora::app {

namespace {

constexpr int cardPadding = 16;
constexpr int progressSpacing = 8;
constexpr int resultsSpacing = 12;
constexpr int markSize = 16;
constexpr int lineIconSize = 28;
constexpr int problemSymbolSize = 12;
// Equal to markSize: in a progress row the bar and the symbol take turns, and equal widths keep
// the titles lined up.
constexpr int busyWidth = 16;
constexpr int busyHeight = 6;

void tint(QWidget* widget, const QColor& color)
{
    // Works on a copy of the widget's palette, so the other roles keep their colours. Labels and
    // plain frames paint with WindowText; Text is set too for widgets that paint with that role.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// A symbol beside a text, both in `color`; the text wraps when asked to.
QWidget* symbolLabel(const QString& symbol, int size, const QColor& color, QLabel* text, QWidget* parent)
{
    // The label moves into the new row, which then owns it, so callers may pass one made without a
    // parent.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* mark = new SymbolView(symbol, size, row);
    mark->setTint(color);
    // Top alignment keeps the symbol beside the first line when the text wraps.
    layout->addWidget(mark, 0, Qt::AlignTop);
    text->setParent(row);
    tint(text, color);
    layout->addWidget(text, 1);
    return row;
}

// The junk line: what is safe and how many items, and beside it what was
// found but is marked "check first".
QString junkText(const FullCheckModel::Result& result)
{
    // With 3 items and nothing to check first, the line gives the junk size and the count 3. From
    // checkFirstBytes = 1 on, the second amount takes the place of the count. The count goes into
    // Ln twice, once as its own argument and once to fill the second placeholder.
    if (result.checkFirstBytes <= 0)
        return Ln("%@ · %@ item(s)", result.junkCount, {formatFileBytes(result.junkBytes), result.junkCount});
    return L("%@ safe · %@ to check first", {formatFileBytes(result.junkBytes), formatFileBytes(result.checkFirstBytes)});
}

} // namespace

FullCheckPanel::FullCheckPanel(AppServices& app, FullCheckModel& model, QWidget* parent)
    : QWidget(parent), m_app(app), m_model(model)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_progressCard = new Card(cardPadding, this);
    m_resultsCard = new Card(cardPadding, this);
    layout->addWidget(m_progressCard);
    layout->addWidget(m_resultsCard);
    // The rows must exist before the first render(), which reaches them by index.
    buildProgress();

    connect(&m_model, &FullCheckModel::changed, this, &FullCheckPanel::render);
    // The browsers line follows the authorised folders, also after the run.
    connect(&m_app, &AppServices::settingsChanged, this, [this] {
        // Looked up by item because the position varies: the browsers line is third of five after
        // a full run, but first of three when folders were skipped. With no results drawn the list
        // is empty and nothing happens.
        for (const Line& line : std::as_const(m_lines)) {
            if (line.item == SidebarItem::browsers)
                line.title->parentWidget()->setVisible(m_model.tools().browsers().isAllowed());
        }
    });
    // Picks up a model that is already running or already holds a result; otherwise this hides the
    // panel.
    render();
}

void FullCheckPanel::buildProgress()
{
    QVBoxLayout* column = m_progressCard->contentLayout();
    column->setSpacing(progressSpacing);
    auto* header = new QHBoxLayout;
    header->addWidget(plainLabel(L("Checking everything…"), TextStyle::headline, m_progressCard, QFont::DemiBold));
    header->addStretch(1);
    m_cancel = new QPushButton(L("Cancel"), m_progressCard);
    connect(m_cancel, &QPushButton::clicked, &m_model, &FullCheckModel::cancel);
    header->addWidget(m_cancel);
    column->addLayout(header);

    // Rows are stored in the order of allSteps(). renderProgress() and stepTitle() find a row by
    // its index in that list, so the order must be the same at each call.
    for (FullCheckModel::Step step : FullCheckModel::allSteps()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(progressSpacing);
        StepRow parts;
        parts.symbol = new SymbolView(QStringLiteral("circle"), markSize, m_progressCard);
        auto* busy = new QProgressBar(m_progressCard);
        // A range of 0 to 0 makes the bar show movement without a percentage, which suits steps
        // known here just as waiting, running or done.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedSize(busyWidth, busyHeight);
        parts.busy = busy;
        parts.title = plainLabel(FullCheckModel::title(step), TextStyle::body, m_progressCard);
        row->addWidget(parts.symbol, 0, Qt::AlignVCenter);
        row->addWidget(parts.busy, 0, Qt::AlignVCenter);
        row->addWidget(parts.title, 1, Qt::AlignVCenter);
        column->addLayout(row);
        m_steps.append(parts);
    }

    column->addWidget(secondaryText(L("Nothing is changed. Finding duplicates can take a few minutes, and macOS may "
                                      "ask for permission the first time."),
                                    TextStyle::caption, m_progressCard));
}

FullCheckPanel::Mark FullCheckPanel::mark(FullCheckModel::Step step) const
{
    // Done is tested first, so a step that is finished but still current() counts as done.
    if (m_model.isDone(step))
        return Mark::done;
    if (m_model.current() == step)
        return Mark::running;
    return Mark::waiting;
}

QLabel* FullCheckPanel::stepTitle(FullCheckModel::Step step) const
{
    // For a step outside the list indexOf() gives -1, and value() then returns an empty StepRow,
    // so the caller gets null instead of an access out of range.
    return m_steps.value(FullCheckModel::allSteps().indexOf(step)).title;
}

void FullCheckPanel::render()
{
    // A result kept from an earlier run stays hidden while a new run is under way. With neither a
    // run nor a result the whole panel hides.
    const bool running = m_model.isRunning();
    const std::optional<FullCheckModel::Result>& result = m_model.result();
    m_progressCard->setVisible(running);
    if (running)
        renderProgress();

    const bool showsResult = !running && result.has_value();
    // The empty result passed in the second case is a mere filler: renderResults() clears the old
    // parts, then finds the model running or without a result and returns before reading it.
    if (showsResult)
        renderResults(*result);
    else if (m_resultsContent)
        renderResults({}); // drops the last card's parts
    m_resultsCard->setVisible(showsResult);
    setVisible(running || showsResult);
}

void FullCheckPanel::renderProgress()
{
    const QList<FullCheckModel::Step> steps = FullCheckModel::allSteps();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const StepRow& row = m_steps[i];
        const Mark state = mark(steps[i]);
        // One of the two shows at any time; the hidden one takes no room in the row, so the bar
        // appears where the symbol was.
        row.busy->setVisible(state == Mark::running);
        row.symbol->setVisible(state != Mark::running);
        if (state == Mark::done) {
            row.symbol->setSymbol(QStringLiteral("checkmark.circle.fill"));
            row.symbol->setTint(SystemColor::green());
        } else {
            row.symbol->setSymbol(QStringLiteral("circle"));
            row.symbol->setTint(palette().color(QPalette::PlaceholderText));
        }
        // The label was made secondary while its step waited, so the panel's own palette has to be
        // put back once the step starts. A new run turns it secondary again.
        if (state == Mark::waiting)
            makeSecondary(row.title);
        else
            row.title->setPalette(palette());
    }
}

void FullCheckPanel::renderResults(const FullCheckModel::Result& result)
{
    // Made afresh; the old parts go once their own clicks have returned.
    if (m_resultsContent) {
        // Hidden at once, because deleteLater() keeps the old content alive until control is back
        // in the event loop, and it would meanwhile share the card with the new one.
        m_resultsContent->hide();
        m_resultsContent->deleteLater();
    }
    // These all point into the content just given up, so they are cleared together before the
    // early return; the accessors then give null or an empty list, not a dangling pointer. A new
    // member that points into the card belongs here too.
    m_resultsContent = nullptr;
    m_headline = nullptr;
    m_close = nullptr;
    m_skippedNotice = nullptr;
    m_addAllFolders = nullptr;
    m_lines.clear();
    m_problems.clear();
    m_closingCaption = nullptr;
    // Tests the model and not the argument, which is what lets render() call this method just to
    // clear the card.
    if (!m_model.result() || m_model.isRunning())
        return;

    auto* content = new QWidget(m_resultsCard);
    m_resultsContent = content;
    m_resultsCard->contentLayout()->addWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(resultsSpacing);

    // A cancelled run says so whatever it found. Otherwise total 0 with checkFirstBytes 500 names
    // the 500 bytes, 0 with 0 says there is nothing, and total 500 with checkFirstBytes 900 names
    // just the 500, leaving the 900 to the junk line.
    const qint64 total = result.totalBytes();
    QString headline;
    if (result.cancelled)
        headline = L("The check was cancelled");
    else if (total < 1 && result.checkFirstBytes > 0)
        // Nothing is safe, but the scan did find something: say how much.
        headline = L("Nothing safe to clean up · %@ to check first", {formatFileBytes(result.checkFirstBytes)});
    else if (total < 1)
        headline = L("Nothing to clean up");
    else
        headline = L("You can safely free up %@", {formatFileBytes(total)});
    auto* header = new QHBoxLayout;
    m_headline = plainLabel(headline, TextStyle::title2, content, QFont::Bold);
    m_headline->setWordWrap(true);
    header->addWidget(m_headline, 1, Qt::AlignTop);
    m_close = new QToolButton(content);
    m_close->setAutoRaise(true);
    m_close->setIcon(SymbolIcon::icon(QStringLiteral("xmark"), palette().color(QPalette::PlaceholderText)));
    m_close->setToolTip(L("Dismiss"));
    m_close->setAccessibleName(L("Dismiss"));
    // Dismissing means clearing the model's result; the card itself goes at the next render().
    connect(m_close, &QToolButton::clicked, &m_model, [this] { m_model.setResult(std::nullopt); });
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);

    column->addWidget(secondaryText(L("Nothing was changed. Open a line to see the details and choose what to do."),
                                    TextStyle::callout, content));

    // The notice stands in for the junk and duplicates lines, which are left out below in this
    // case.
    if (result.skippedFolders) {
        auto* notice = new QWidget(content);
        auto* row = new QHBoxLayout(notice);
        row->setContentsMargins(0, 0, 0, 0);
        QLabel* text =
            plainLabel(L("Files and browsers were skipped, because no folders are allowed yet."), TextStyle::callout);
        text->setWordWrap(true);
        row->addWidget(symbolLabel(QStringLiteral("folder.badge.questionmark"), markSize, SystemColor::orange(), text,
                                   notice),
                       1);
        m_addAllFolders = new AddAllFoldersButton(m_app, notice);
        row->addWidget(m_addAllFolders, 0, Qt::AlignVCenter);
        m_skippedNotice = notice;
        column->addWidget(notice);
    }

    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // A plain QFrame line is drawn in WindowText, so tint() colours it as it does a label.
    tint(divider, palette().color(QPalette::Mid));
    column->addWidget(divider);

    if (!result.skippedFolders) {
        addLine(content, Feature::cleaner, FullCheckModel::title(FullCheckModel::Step::junk), junkText(result),
                SidebarItem::cleaner, false);
        addLine(content, Feature::organizer, FullCheckModel::title(FullCheckModel::Step::duplicates),
                Ln("%@ · %@ file(s)", result.duplicateCount,
                   {formatFileBytes(result.duplicateBytes), result.duplicateCount}),
                SidebarItem::organizer, false);
    }
    // Made even while browsers are not allowed, and then hidden, so that the settingsChanged
    // handler has a row to show if permission comes later.
    addLine(content, Feature::browsers, FullCheckModel::title(FullCheckModel::Step::browsers),
            L("%@ more in their caches", {formatFileBytes(result.browserBytes)}), SidebarItem::browsers, false);
    // Has to follow directly on the addLine() above: last() is the browsers line just until the
    // next line is appended.
    m_lines.last().title->parentWidget()->setVisible(m_model.tools().browsers().isAllowed());
    addLine(content, Feature::startup, FullCheckModel::title(FullCheckModel::Step::startup),
            L("%@ start with your Mac", {result.startupOn}), SidebarItem::startup, false);
    // One title is shown however many alerts there are: with three, the first appears and the
    // other two are not mentioned here.
    addLine(content, Feature::alerts, FullCheckModel::title(FullCheckModel::Step::health),
            result.alerts.isEmpty() ? L("All good") : result.alerts.first().title, SidebarItem::alerts,
            !result.alerts.isEmpty());

    for (const QString& problem : result.problems) {
        QLabel* text = plainLabel(problem, TextStyle::caption);
        text->setWordWrap(true);
        column->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), problemSymbolSize,
                                      SystemColor::orange(), text, content));
        m_problems.append(text);
    }

    // Depends on the total and not on the headline, so a cancelled run that found something still
    // gets this note.
    if (total >= 1) {
        m_closingCaption = secondaryText(
            L("The total counts only what is safe to remove. Space is freed once you empty the Trash."),
            TextStyle::caption, content);
        column->addWidget(m_closingCaption);
    }
    // Made while the card may already be on screen: shown explicitly.
    content->show();
}

void FullCheckPanel::addLine(QWidget* parent, Feature feature, const QString& title, const QString& value,
                             SidebarItem item, bool warn)
{
    // Call order is the order on screen. The row must stay the direct parent of the title, because
    // the constructor and renderResults() go through title->parentWidget() to show or hide the
    // whole line.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(resultsSpacing);
    layout->addWidget(new FeatureIcon(feature, lineIconSize, row), 0, Qt::AlignVCenter);
    Line line;
    line.item = item;
    line.warn = warn;
    line.title = plainLabel(title, TextStyle::body, row, QFont::Medium);
    layout->addWidget(line.title, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    line.value = new FittedLabel(value, row);
    // The qualified name is needed: inside a widget class a bare font() would mean
    // QWidget::font().
    line.value->setFont(velmora::app::font(TextStyle::body));
    if (warn)
        tint(line.value, SystemColor::orange());
    else
        makeSecondary(line.value);
    layout->addWidget(line.value, 0, Qt::AlignVCenter);
    line.open = new QPushButton(L("Open"), row);
    // The item is captured by value, since the local `line` is gone by the time of the click.
    connect(line.open, &QPushButton::clicked, &m_app, [this, item] { m_app.setSelection(item); });
    layout->addWidget(line.open, 0, Qt::AlignVCenter);
    // The cast is unchecked, so parent must carry a QVBoxLayout, as the content made in
    // renderResults() does.
    static_cast<QVBoxLayout*>(parent->layout())->addWidget(row);
    m_lines.append(line);
}

} // namespace velmora::app
