/*
 * Shows the browser cleaning screen as a stack of four pages drawn from the model's state. Each
 * change of the model or the settings leads to refresh(), which picks the page, rebuilds the cards
 * only if the report differs from the one shown, and copies the selection into the check boxes.
 * Input travels the other way: a toggled box calls the model, whose signal comes back to
 * refresh(). The clean button opens a confirmation first, and only its accepting answer starts the
 * removal.
 */
#include "Cleaner/BrowsersView.h"

#include "AppModel/AppServices.h"
#include "Cleaner/BrowserModel.h"
#include "Design/AddAllFoldersButton.h"
#include "Design/Brand.h"
#include "Design/Card.h"
#include "Design/EmptyStateView.h"
#include "Design/Feature.h"
#include "Design/MessageDialog.h"
#include "Design/NoticeBanner.h"
#include "Design/PageHeader.h"
#include "Design/PrimaryButton.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Store/ByteCountFormatter.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>

namespace velmora::app {

namespace {

constexpr int resultsMargin = 20;
constexpr int resultsSpacing = 16;
constexpr int cardPadding = 16;
constexpr int cardSpacing = 10;
constexpr int dividerSpace = 10;
constexpr int measuringBarWidth = 220;

QLabel* sizeLabel(qint64 bytes, TextStyle style, QWidget* parent)
{
    QLabel* label = secondaryText(formatFileBytes(bytes), style, parent);
    // Keeps number and unit on one line when the row gets narrow.
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A symbol followed by a wrapping text in one colour.
QWidget* symbolLabel(const QString& symbol, const QString& text, TextStyle style, const QColor& color,
                     QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The symbol is as tall as one line of the text's font; with the top alignment below it stays
    // beside the first line when the text wraps.
    const int glyph = QFontMetrics(font(style)).height();
    auto* icon = new SymbolView(symbol, glyph, row);
    icon->setTint(color);
    layout->addWidget(icon, 0, Qt::AlignTop);
    QLabel* label = plainLabel(text, style, row);
    label->setWordWrap(true);
    // A widget's palette can only be read in place, so a copy is changed and set back. WindowText
    // is the role a label draws its text with.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

BrowsersView::BrowsersView(BrowserModel& model, AppServices& app, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    // Created without a text, since the wording depends on whether a report exists; refresh() sets
    // it at the end of the constructor.
    m_scanButton = new PrimaryButton(QString(), this);
    m_scanButton->setIcon(SymbolIcon::icon(QStringLiteral("magnifyingglass"), Brand::navy));
    connect(m_scanButton, &QPushButton::clicked, this, [this] { m_model.scan(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PageHeader(Feature::browsers, std::nullopt, std::nullopt, m_scanButton, this));
    m_bannerColumn = new QVBoxLayout;
    m_bannerColumn->setContentsMargins(20, 0, 20, 0);
    m_bannerColumn->setSpacing(6);
    m_banners = NoticeBannerPair(m_bannerColumn);
    column->addLayout(m_bannerColumn);
    column->addSpacing(dividerSpace);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    m_notAllowed = new EmptyStateView(
        Feature::browsers, L("Allow your home folder first"),
        L("Browsers keep their data in your home folder, and Quenfold only works in folders you allow."),
        {new AddAllFoldersButton(app)}, m_pages);
    m_pages->addWidget(m_notAllowed);

    m_measuring = new QWidget(m_pages);
    auto* measuring = new QVBoxLayout(m_measuring);
    measuring->addStretch(1);
    auto* bar = new QProgressBar(m_measuring);
    // An empty range makes the bar show endless movement instead of a percentage, as the scan
    // reports no progress here.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(measuringBarWidth);
    measuring->addWidget(bar, 0, Qt::AlignHCenter);
    QLabel* measuringText = secondaryText(L("Measuring your browsers…"), TextStyle::body, m_measuring);
    measuringText->setAlignment(Qt::AlignHCenter);
    measuring->addWidget(measuringText);
    measuring->addStretch(1);
    m_pages->addWidget(m_measuring);

    auto* scroll = new QScrollArea(m_pages);
    // Lets the page follow the width of the scroll area, so that long texts wrap instead of
    // running out of view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A bar that is always present keeps the cards at the same width whether or not the results
    // fit the height.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // This page and its column last as long as the view; buildResults() replaces only the
    // m_results widget inside them.
    m_resultsPage = new QWidget(scroll);
    m_resultsColumn = new QVBoxLayout(m_resultsPage);
    m_resultsColumn->setContentsMargins(resultsMargin, resultsMargin, resultsMargin, resultsMargin);
    m_resultsColumn->setSpacing(resultsSpacing);
    scroll->setWidget(m_resultsPage);
    // Has to be the third page added, because refresh() selects the results by index 2. A page
    // inserted before it would be shown in its place.
    m_pages->addWidget(scroll);

    m_intro = new EmptyStateView(Feature::browsers, L("See what your browsers keep"),
                                 L("Scanning only measures: nothing changes until you choose and confirm. Bookmarks "
                                   "and saved passwords are never touched."),
                                 {}, m_pages);
    m_pages->addWidget(m_intro);

    connect(&m_model, &BrowserModel::changed, this, &BrowsersView::refresh);
    // Authorised folders are part of the settings, so the allowed state can change without any
    // signal from the model.
    connect(&app, &AppServices::settingsChanged, this, &BrowsersView::refresh);
    // Comes last because it uses the scan button, the banners and all the pages made above.
    refresh();
}

NoticeBanner* BrowsersView::messageBanner() const
{
    return m_banners.success();
}

NoticeBanner* BrowsersView::errorBanner() const
{
    return m_banners.error();
}

MessageDialog* BrowsersView::confirmation() const
{
    return m_confirmation;
}

BrowsersView::Page BrowsersView::page() const
{
    QWidget* current = m_pages->currentWidget();
    if (current == m_notAllowed)
        return Page::notAllowed;
    if (current == m_measuring)
        return Page::measuring;
    if (current == m_intro)
        return Page::intro;
    // The scroll area is not kept in a member, so the results page is recognised by being none of
    // the other three.
    return Page::results;
}

void BrowsersView::refresh()
{
    const bool allowed = m_model.isAllowed();
    const std::optional<BrowserReport>& report = m_model.report();
    m_scanButton->setVisible(allowed);
    m_scanButton->setText(report ? L("Scan Again") : L("Scan Browsers"));
    m_scanButton->setEnabled(!m_model.isBusy());
    showBanners();

    // The order matters: a missing permission hides even an existing report, and the measuring
    // page appears only before the first report. During a rescan or a removal the old results stay
    // visible with their buttons disabled.
    if (!allowed) {
        m_pages->setCurrentWidget(m_notAllowed);
    } else if (m_model.isBusy() && !report) {
        m_pages->setCurrentWidget(m_measuring);
    } else if (report) {
        // Compared by value. Ticking a box signals a change with an equal report, so the cards are
        // kept, including the very box whose toggled signal is still being handled.
        if (report != m_shownReport)
            buildResults(*report);
        m_pages->setCurrentWidget(m_pages->widget(2));
    } else {
        m_pages->setCurrentWidget(m_intro);
    }

    if (!report)
        return;
    for (const BrowserInfo& browser : report->browsers) {
        for (const BrowserDataItem& item : browser.items) {
            if (QCheckBox* box = m_checkBoxes.value(item.id())) {
                // Without the blocker, setChecked() would emit toggled and send the value just
                // read from the model back into it.
                const QSignalBlocker blocker(box);
                box->setChecked(m_model.selected().contains(item.id()));
            }
        }
    }
    m_chosen->setText(L("%@ chosen", {formatFileBytes(m_model.selectedBytes())}));
    // selectedItems() leaves out running browsers. If the only ticked items belong to an open
    // browser, the button stays disabled and the chosen size above counts nothing for them.
    m_cleanButton->setEnabled(!m_model.selectedItems().isEmpty() && !m_model.isBusy());
}

void BrowsersView::showBanners()
{
    // The callbacks clear the text in the model rather than in the banner; the model's signal then
    // updates the banners through refresh().
    m_banners.show(m_model.message(), [this] { m_model.setMessage(std::nullopt); },
                   m_model.errorMessage(), [this] { m_model.setErrorMessage(std::nullopt); });
}

void BrowsersView::buildResults(const BrowserReport& report)
{
    // Remembered as a copy, so the next refresh() with an equal report does not build the cards
    // again.
    m_shownReport = report;
    // Deleting the old container removes its child widgets and its place in the column. The maps
    // are emptied with it, as their check box pointers would otherwise dangle.
    delete m_results;
    m_checkBoxes.clear();
    m_cardNotes.clear();
    m_noBrowsers = nullptr;

    m_results = new QWidget(m_resultsPage);
    auto* column = new QVBoxLayout(m_results);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(resultsSpacing);
    if (report.browsers.isEmpty()) {
        m_noBrowsers = secondaryText(L("No browsers found."), TextStyle::body, m_results);
        column->addWidget(m_noBrowsers);
    }
    for (const BrowserInfo& browser : report.browsers)
        column->addWidget(card(browser));

    // The footer is built for a report without browsers too, because refresh() goes on to fill in
    // the chosen size and the button's state.
    auto* footer = new QHBoxLayout;
    m_chosen = plainLabel(QString(), TextStyle::headline, m_results);
    footer->addWidget(m_chosen);
    footer->addStretch(1);
    m_cleanButton = new PrimaryButton(L("Clean"), m_results);
    m_cleanButton->setIcon(SymbolIcon::icon(QStringLiteral("trash"), Brand::navy));
    connect(m_cleanButton, &QPushButton::clicked, this, &BrowsersView::confirmClean);
    footer->addWidget(m_cleanButton);
    column->addLayout(footer);
    column->addStretch(1);
    m_resultsColumn->addWidget(m_results);
}

QWidget* BrowsersView::card(const BrowserInfo& browser)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(cardSpacing);

    auto* header = new QHBoxLayout;
    header->addWidget(plainLabel(browser.name, TextStyle::headline, content));
    header->addStretch(1);
    header->addWidget(sizeLabel(browser.totalBytes(), TextStyle::body, content));
    column->addLayout(header);

    // Collects the same texts the card displays, a running warning before the browser's own note,
    // and files them under the browser's id.
    QStringList notes;
    if (browser.isRunning) {
        const QString warning = L("%@ is open. Close it, then scan again.", {browser.name});
        notes.append(warning);
        column->addWidget(symbolLabel(QStringLiteral("exclamationmark.circle.fill"), warning, TextStyle::callout,
                                      SystemColor::orange(), content));
    }

    for (const BrowserDataItem& item : browser.items) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* box = new QCheckBox(content);
        // Items of an open browser cannot be toggled, though refresh() may still show them ticked,
        // for example caches selected by the first scan.
        box->setEnabled(!browser.isRunning);
        // The box has no text of its own; the visible title is a separate label, so assistive
        // tools need the name here.
        box->setAccessibleName(title(item.kind));
        // Copied so that the handler can hold the id by value; it outlives this loop and must not
        // refer to the item.
        const QString id = item.id();
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { m_model.setChosen(id, on); });
        m_checkBoxes.insert(id, box);
        row->addWidget(box, 0, Qt::AlignTop);

        auto* text = new QVBoxLayout;
        text->setSpacing(1);
        auto* titleRow = new QHBoxLayout;
        titleRow->addWidget(plainLabel(title(item.kind), TextStyle::body, content, QFont::Medium));
        titleRow->addStretch(1);
        titleRow->addWidget(sizeLabel(item.sizeBytes, TextStyle::callout, content));
        text->addLayout(titleRow);
        text->addWidget(secondaryText(explanation(item.kind), TextStyle::caption, content));
        row->addLayout(text, 1);
        column->addLayout(row);
    }

    if (browser.note) {
        notes.append(*browser.note);
        column->addWidget(symbolLabel(QStringLiteral("info.circle"), *browser.note, TextStyle::caption,
                                      palette().color(QPalette::PlaceholderText), content));
    }
    m_cardNotes.insert(browser.id, notes);
    // The namespace prefix is needed: inside the class the plain name would find this member
    // function, which takes a browser.
    return app::card(content, cardPadding);
}

void BrowsersView::confirmClean()
{
    // Further clicks are ignored while a confirmation is already set, so one removal is not asked
    // about twice.
    if (m_confirmation)
        return;
    // Kept in a variable because the dialog reports the answer as the button's text, and the
    // handler compares it with exactly this string.
    const QString move = L("Move to Trash");
    // One chosen item that is not a cache is enough for the warning about cookies and history; the
    // milder text needs a choice of caches only.
    const QString message =
        m_model.selectionHasPersonalData()
            ? L("You chose cookies or history. Removing cookies signs you out of most websites. Bookmarks and saved "
                "passwords stay.")
            : L("The browsers rebuild their cache as you browse. You stay signed in.");
    m_confirmation = new MessageDialog(L("Move the chosen browser data to the Trash?"), message,
                                       {{L("Cancel"), QDialogButtonBox::RejectRole},
                                        {move, QDialogButtonBox::AcceptRole}},
                                       window());
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_confirmation, &MessageDialog::answered, this, [this, move](const QString& answer) {
        // Any other answer leaves the data and the selection untouched. On acceptance clean()
        // gathers the chosen items from the model itself.
        if (answer == move)
            m_model.clean();
    });
    // Returns at once instead of waiting for the user, so the answer arrives later through the
    // connection above.
    m_confirmation->open();
}

} // namespace velmora::app
