/*
 * Shows the model's state as one of three stacked pages and sends clicks back to the model. A
 * change signal from the model leads to refresh(), which updates the scan button and the banners,
 * picks the page and, when the shown data differs, has buildReport() make the whole report anew.
 * There addSection() and row() create the widgets and record them in lookup tables that the
 * accessors read. A flipped switch calls the model and leaves the rows as they are; they follow at
 * the next refresh. The model is held by reference, so it has to outlive the view.
 */
#include "Cleaner/StartupView.h"

#include "Cleaner/StartupModel.h"
#include "Cleaner/StartupSwitch.h"
#include "Design/Brand.h"
#include "Design/Card.h"
#include "Design/EmptyStateView.h"
#include "Design/Feature.h"
#include "Design/NoticeBanner.h"
#include "Design/PageHeader.h"
#include "Design/PrimaryButton.h"
#include "Design/SectionTitle.h"
#include "Design/StatTile.h"
#include "Design/SymbolIcon.h"
#include "Design/SystemSettings.h"
#include "Design/Typography.h"
#include "Platform/SystemSettingsLinks.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHideEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

#include <algorithm>

namespace velmora::app {

namespace {

constexpr int dividerSpace = 10;
constexpr int reportMargin = 20;
constexpr int reportSpacing = 18;
constexpr int tileSpacing = 12;
constexpr int problemPadding = 16;
constexpr int problemSpacing = 8;
constexpr int sectionSpacing = 8;
constexpr int sectionPadding = 8;
constexpr int rowMargin = 6;
constexpr int rowSpacing = 10;
constexpr int rowSymbolSize = 20;
constexpr int loadingBarWidth = 220;

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QProgressBar* spinner(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    // An equal minimum and maximum puts a QProgressBar in its busy state, which moves without
    // showing a value.
    bar->setRange(0, 0);
    bar->setFixedSize(36, 8);
    bar->setTextVisible(false);
    return bar;
}

QColor accent()
{
    return colors(Feature::startup)[1];
}

void setTextColor(QLabel* label, const QColor& color)
{
    // The label's palette is copied and one role replaced, so its other colours stay. QLabel draws
    // its text in WindowText.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

// Builds the fixed frame once: header, banner column, divider and the three pages. The report page
// starts empty, as its content depends on the model.
StartupView::StartupView(StartupModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    // Made before the header, which receives it as an argument. Its text is left empty because
    // refresh() chooses it.
    m_scanButton = new PrimaryButton(QString(), this);
    m_scanButton->setIcon(SymbolIcon::icon(QStringLiteral("arrow.clockwise"), Brand::navy));
    connect(m_scanButton, &QPushButton::clicked, this, [this] { m_model.scan(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PageHeader(Feature::startup, std::nullopt, std::nullopt, m_scanButton, this));
    m_bannerColumn = new QVBoxLayout;
    m_bannerColumn->setContentsMargins(20, 0, 20, 0);
    m_bannerColumn->setSpacing(6);
    column->addLayout(m_bannerColumn);
    column->addSpacing(dividerSpace);
    column->addWidget(divider(this));

    // The order of the addWidget() calls below matters: introduction 0, loading 1, report 2.
    // refresh() selects the report by that index, so a page inserted before it would need a new
    // number there.
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    m_intro = new EmptyStateView(Feature::startup, L("A faster start for your Mac"),
                                 L("See every program that starts by itself.") + u' '
                                     + L("macOS may ask once whether Quenfold may read your Open at Login apps."),
                                 {}, m_pages);
    m_pages->addWidget(m_intro);

    m_loading = new QWidget(m_pages);
    auto* loading = new QVBoxLayout(m_loading);
    loading->addStretch(1);
    auto* bar = new QProgressBar(m_loading);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(loadingBarWidth);
    loading->addWidget(bar, 0, Qt::AlignHCenter);
    QLabel* caption = secondaryText(L("Looking at what starts with your Mac…"), TextStyle::body, m_loading);
    caption->setAlignment(Qt::AlignHCenter);
    loading->addWidget(caption);
    loading->addStretch(1);
    m_pages->addWidget(m_loading);

    auto* scroll = new QScrollArea(m_pages);
    // The page takes the viewport's width, which lets wrapped texts break to fit it. It also
    // stretches to the viewport's height when the report is short.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the usable width the same whether or not the report is tall
    // enough to scroll.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_reportPage = new QWidget(scroll);
    m_reportColumn = new QVBoxLayout(m_reportPage);
    m_reportColumn->setContentsMargins(reportMargin, reportMargin, reportMargin, reportMargin);
    m_reportColumn->setSpacing(0);
    scroll->setWidget(m_reportPage);
    m_pages->addWidget(scroll);

    // Connected and called last, since refresh() uses the button, the banner column and the pages
    // made above. The direct call shows the state the model already has, for which no signal would
    // come.
    connect(&m_model, &StartupModel::changed, this, &StartupView::refresh);
    refresh();
}

NoticeBanner* StartupView::messageBanner() const
{
    return m_messageBanner;
}

NoticeBanner* StartupView::errorBanner() const
{
    return m_errorBanner;
}

StartupView::Page StartupView::page() const
{
    QWidget* current = m_pages->currentWidget();
    if (current == m_intro)
        return Page::intro;
    if (current == m_loading)
        return Page::loading;
    // The scroll area has no member of its own, so the report is whatever is neither of the other
    // two pages.
    return Page::report;
}

void StartupView::refresh()
{
    const std::optional<StartupReport>& report = m_model.report();
    m_scanButton->setText(report ? L("Refresh") : L("Show Startup Programs"));
    m_scanButton->setEnabled(!m_model.isLoading());
    showBanners();

    // A report takes precedence over loading: during a refresh the old report stays visible, and
    // the progress page appears only while there is no report yet.
    if (report) {
        // Rebuilding replaces every row, so it is done only when the report or the item being
        // switched differs from what is on screen. A change that concerns only a banner leaves the
        // rows in place.
        if (report != m_shownReport || m_model.changing() != m_shownChanging)
            buildReport(*report);
        m_pages->setCurrentIndex(2);
    } else if (m_model.isLoading()) {
        m_pages->setCurrentWidget(m_loading);
    } else {
        m_pages->setCurrentWidget(m_intro);
    }
}

void StartupView::hideEvent(QHideEvent* event)
{
    // A minimised window hides the page without the user leaving it.
    if (!event->spontaneous()) {
        // Cleared in the model, not just on screen: showBanners() makes the banners from these
        // texts, so deleting the widgets alone would bring them back at the next refresh.
        m_model.setMessage(std::nullopt);
        m_model.setErrorMessage(std::nullopt);
    }
    QWidget::hideEvent(event);
}

void StartupView::showBanners()
{
    // Brings one banner in line with its text. The same text keeps the existing widget, a
    // different one replaces it, and no text removes it. The QPointer is taken by reference so
    // that the member itself is updated, and it turns null by itself when the banner is deleted.
    const auto show = [this](QPointer<NoticeBanner>& banner, NoticeBanner::Kind kind,
                             const std::optional<QString>& text, std::function<void()> dismiss) {
        if (banner && text && banner->text() == *text)
            return;
        delete banner;
        if (text) {
            banner = new NoticeBanner(kind, *text, std::move(dismiss), this);
            m_bannerColumn->addWidget(banner);
        }
    };
    show(m_messageBanner, NoticeBanner::Kind::success, m_model.message(),
         [this] { m_model.setMessage(std::nullopt); });
    show(m_errorBanner, NoticeBanner::Kind::error, m_model.errorMessage(),
         [this] { m_model.setErrorMessage(std::nullopt); });
    // The error banner stays below the success banner.
    if (m_errorBanner) {
        // New banners are appended, so a success that arrives while an error is shown gives error,
        // success. Taking the error out and appending it again gives success, error.
        m_bannerColumn->removeWidget(m_errorBanner);
        m_bannerColumn->addWidget(m_errorBanner);
    }
}

void StartupView::buildReport(const StartupReport& report)
{
    // Remembered for the comparison in refresh(). Both must be stored with every rebuild, or the
    // next model change would build the same report again or miss a difference.
    m_shownReport = report;
    m_shownChanging = m_model.changing();
    // Later: the switch that asked for this rebuild may still be emitting.
    if (m_content) {
        // Deletion waits for the event loop, so the old content is still in the layout when the
        // new one is added. Hidden, it takes no space there.
        m_content->hide();
        m_content->deleteLater();
    }
    // These tables and pointers refer to widgets of the old content. They are emptied before the
    // new rows fill them, so that no accessor hands out a widget about to be deleted, or an item
    // that is no longer listed.
    m_sectionTitles.clear();
    m_rowCounts.clear();
    m_dividerCounts.clear();
    m_switches.clear();
    m_stateTexts.clear();
    m_spinners.clear();
    m_problemText = nullptr;
    m_automationButton = nullptr;
    m_tileValues.clear();

    m_content = new QWidget(m_reportPage);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(reportSpacing);

    const qsizetype enabled = report.enabledCount();
    // The second value is the rest of the items: 12 items with 9 enabled give "9" and "3".
    m_tileValues = {QString::number(enabled), QString::number(report.items.size() - enabled)};
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(tileSpacing);
    tiles->addWidget(new StatTile(L("Start by themselves"), m_tileValues[0], QStringLiteral("power"), accent(), m_content));
    tiles->addWidget(new StatTile(L("Turned off"), m_tileValues[1], QStringLiteral("moon.fill"),
                                  palette().color(QPalette::PlaceholderText), m_content));
    column->addLayout(tiles);

    if (report.loginItemsProblem) {
        auto* problem = new QWidget;
        auto* problemColumn = new QVBoxLayout(problem);
        problemColumn->setContentsMargins(0, 0, 0, 0);
        problemColumn->setSpacing(problemSpacing);
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        // The icon is as tall as a line of the text beside it, and aligned to the top so it stays
        // with the first line when the text wraps.
        auto* icon = new SymbolView(QStringLiteral("exclamationmark.triangle.fill"),
                                    QFontMetrics(app::font(TextStyle::callout)).height(), problem);
        icon->setTint(SystemColor::orange());
        line->addWidget(icon, 0, Qt::AlignTop);
        m_problemText = plainLabel(report.loginItemsProblem->errorDescription(), TextStyle::callout, problem);
        m_problemText->setWordWrap(true);
        setTextColor(m_problemText, SystemColor::orange());
        line->addWidget(m_problemText, 1);
        problemColumn->addLayout(line);
        const QString automation = QString::fromLatin1(SystemSettingsLinks::automation);
        // There is no automation permission here; the button shows only where the page exists.
        if (hasSystemSettingsPage(automation)) {
            m_automationButton = new QPushButton(L("Open Automation Settings"), problem);
            connect(m_automationButton, &QPushButton::clicked, this, [automation] { openSystemSettings(automation); });
            problemColumn->addWidget(m_automationButton, 0, Qt::AlignLeft);
        }
        column->addWidget(card(problem, problemPadding));
    }

    // Copies the items of the given kinds in the report's order. User and global agents therefore
    // share one section without being grouped by kind.
    const auto ofKinds = [&](std::initializer_list<StartupItem::Kind> kinds) {
        QList<StartupItem> items;
        for (const StartupItem& item : report.items) {
            if (std::find(kinds.begin(), kinds.end(), item.kind) != kinds.end())
                items.append(item);
        }
        return items;
    };
    addSection(column, L("Apps that open when you log in"), ofKinds({StartupItem::Kind::loginItem}));
    addSection(column, L("Programs running in the background"),
               ofKinds({StartupItem::Kind::userAgent, StartupItem::Kind::globalAgent}));
    addSection(column, L("System services (only an administrator can change these)"),
               ofKinds({StartupItem::Kind::systemDaemon}));

    auto* footer = new QHBoxLayout;
    QLabel* note = secondaryText(L("Apple's own items are not listed, so nothing macOS needs can be turned off here. A "
                                   "few apps register their helpers only with macOS; those are in System Settings."),
                                 TextStyle::caption, m_content);
    note->setWordWrap(true);
    footer->addWidget(note, 1);
    const QString loginItems = QString::fromLatin1(SystemSettingsLinks::loginItems);
    m_loginItemsButton = new QPushButton(
        opensSettingsProgram(loginItems) ? L("Open Login Items Settings") : L("Open Autostart Folder"), m_content);
    // The button already has a parent here, so making it visible cannot open it as a window of its
    // own.
    m_loginItemsButton->setVisible(hasSystemSettingsPage(loginItems));
    footer->addWidget(m_loginItemsButton, 0, Qt::AlignVCenter);
    column->addLayout(footer);
    // Said under the footer when nothing could open the login items.
    m_loginItemsFailure = secondaryText(QString(), TextStyle::caption, m_content);
    m_loginItemsFailure->hide();
    column->addWidget(m_loginItemsFailure);
    // The target is captured by value because the click comes after this function has returned. A
    // successful attempt also clears the failure text of an earlier one.
    connect(m_loginItemsButton, &QPushButton::clicked, this, [this, loginItems] {
        const bool opened = openSystemSettings(loginItems);
        m_loginItemsFailure->setText(opened ? QString() : openFailureText(loginItems));
        m_loginItemsFailure->setVisible(!opened);
    });
    // Takes up the spare height of a short report, so the sections stay together at the top.
    column->addStretch(1);
    m_reportColumn->addWidget(m_content);
}

void StartupView::addSection(QVBoxLayout* column, const QString& title, const QList<StartupItem>& items)
{
    // An empty section leaves no title and no table entry, and rowCount() and dividerCount() then
    // return 0 for it.
    if (items.isEmpty())
        return;
    m_sectionTitles.append(title);
    auto* section = new QVBoxLayout;
    section->setSpacing(sectionSpacing);
    section->addWidget(new SectionTitle(title, m_content));
    auto* rows = new QWidget;
    auto* rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    int dividers = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        rowsColumn->addWidget(row(items[i], rows));
        // Dividers go between rows, not after the last: three items get two, a single item none.
        if (i + 1 < items.size()) {
            rowsColumn->addWidget(divider(rows));
            ++dividers;
        }
    }
    // The displayed title is the key, and insert() replaces an equal one, so the titles within a
    // report have to differ.
    m_rowCounts.insert(title, int(items.size()));
    m_dividerCounts.insert(title, dividers);
    section->addWidget(card(rows, sectionPadding));
    column->addLayout(section);
}

// Lays out icon, name with detail line, and one of three things at the end: a spinner, a state
// text or a switch. Each is recorded under the item's id.
QWidget* StartupView::row(const StartupItem& item, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(rowMargin, rowMargin, rowMargin, rowMargin);
    layout->setSpacing(rowSpacing);
    const QColor secondary = palette().color(QPalette::PlaceholderText);

    auto* icon = new SymbolView(item.kind == StartupItem::Kind::loginItem ? QStringLiteral("app.fill")
                                                                          : QStringLiteral("gearshape.fill"),
                                rowSymbolSize, row);
    icon->setTint(item.isEnabled ? accent() : secondary);
    layout->addWidget(icon, 0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    text->addWidget(plainLabel(item.name, TextStyle::body, row, QFont::Medium));
    const QString detail = item.kind == StartupItem::Kind::loginItem ? item.path : item.identifier;
    QLabel* detailLabel = secondaryText(detail, TextStyle::caption, row);
    detailLabel->setWordWrap(false);
    detailLabel->setToolTip(detail);
    // Without a minimum and with its width hint ignored, the label can become narrower than its
    // text, so a long path does not widen the whole report.
    detailLabel->setMinimumWidth(0);
    detailLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Shortened in the middle when too long; the full text is in the tooltip.
    detailLabel->setText(QFontMetrics(detailLabel->font()).elidedText(detail, Qt::ElideMiddle, 520));
    text->addWidget(detailLabel);
    layout->addLayout(text, 1);

    const std::optional<QString>& changing = m_model.changing();
    // Tested first, so the item being switched shows the spinner whatever else applies. An empty
    // optional equals no id, so without a running change no row matches.
    if (changing == item.id()) {
        layout->addWidget(spinner(row), 0, Qt::AlignVCenter);
        // Only the presence of the key counts, as showsSpinner() asks with contains().
        m_spinners.insert(item.id(), true);
    } else if (!item.canToggle()) {
        QLabel* state = secondaryText(item.isEnabled ? L("On") : L("Off"), TextStyle::caption, row);
        m_stateTexts.insert(item.id(), state);
        layout->addWidget(state, 0, Qt::AlignVCenter);
    } else {
        auto* toggle = new StartupSwitch(accent(), row);
        toggle->setAccessibleName(item.name);
        // Set before the signal is connected. The other way round, building the row of an enabled
        // item would emit toggled(true) and ask the model for a change nobody made.
        toggle->setChecked(item.isEnabled);
        // While one item is being switched the other switches are disabled, so a second change
        // cannot be started from here.
        toggle->setEnabled(!changing);
        // The item is captured by value, because the list it comes from is a temporary that is
        // gone once the section is built.
        connect(toggle, &StartupSwitch::toggled, this, [this, item](bool on) { m_model.set(item, on); });
        m_switches.insert(item.id(), toggle);
        layout->addWidget(toggle, 0, Qt::AlignVCenter);
    }
    return row;
}

} // namespace velmora::app
