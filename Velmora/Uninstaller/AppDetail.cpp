/*
 * Shows one installed app with what uninstalling it would remove, and offers the buttons for it.
 * The constructor builds all widgets once, mostly with empty texts; show() stores the app and
 * refresh() fills everything in from m_app and the model. User choices go straight to the model,
 * and refresh() reads them back, so it has to run again after the model changes. The uninstall
 * itself is left to the callback given to the constructor.
 */
#include "Uninstaller/AppDetail.h"

#include "Design/Brand.h"
#include "Design/Card.h"
#include "Design/PrimaryButton.h"
#include "Design/SectionTitle.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Store/ByteCountFormatter.h"
#include "Store/Localization.h"
#include "Uninstaller/AppIcon.h"
#include "Uninstaller/LeftoverListModel.h"
#include "Uninstaller/UninstallerModel.h"
#include "Uninstaller/UninstallerTexts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace velmora::app {

namespace {

constexpr int margin = 20;
constexpr int spacing = 16;
constexpr int cardPadding = 16;
constexpr int cardSpacing = 10;
constexpr int barMargin = 14;

QLabel* symbolLabel(int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    return label;
}

} // namespace

// Either part may be absent: with both they are joined by a dot, with one it stands alone, and
// with neither the line is empty.
QString AppDetail::versionLine(const InstalledApp& app)
{
    QStringList parts;
    if (app.version)
        parts.append(L("Version %@", {*app.version}));
    if (app.isAppStore)
        parts.append(L("From the App Store"));
    return parts.join(QStringLiteral(" · "));
}

// Nothing built here depends on a particular app, and refresh() is not called, so show() must be
// called before the view has anything to say.
AppDetail::AppDetail(UninstallerModel& model, std::function<void()> uninstall, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_uninstall(std::move(uninstall))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A scroll bar that is always there keeps the body's width constant, so texts do not wrap anew
    // when the leftover list makes the page longer.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(spacing);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    m_icon = symbolLabel(iconSize, body);
    header->addWidget(m_icon);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    m_name = plainLabel(QString(), TextStyle::title2, body, QFont::Bold);
    m_version = secondaryText(QString(), TextStyle::callout, body);
    m_lastUsed = secondaryText(QString(), TextStyle::callout, body);
    names->addWidget(m_name);
    names->addWidget(m_version);
    names->addWidget(m_lastUsed);
    header->addLayout(names, 1);
    auto* reveal = new QToolButton(body);
    reveal->setAutoRaise(true);
    reveal->setIcon(SymbolIcon::icon(QStringLiteral("folder"), palette().color(QPalette::Text)));
    reveal->setToolTip(L("Show in Finder"));
    // m_app is read at the click, not captured now, so the button follows whichever app show()
    // stored last. The quit button works the same way.
    connect(reveal, &QToolButton::clicked, this, [this] { m_model.showInFileManager(m_app.path); });
    header->addWidget(reveal, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // Notice: protected, or open.
    m_noticeRow = new QWidget(body);
    auto* notice = new QHBoxLayout(m_noticeRow);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(6);
    // The symbol is as tall as one line of the notice's font, which lines it up with the first
    // line of a wrapped text. refresh() reads this size back from the label's width.
    const int glyph = QFontMetrics(app::font(TextStyle::callout)).height();
    m_noticeSymbol = symbolLabel(glyph, m_noticeRow);
    notice->addWidget(m_noticeSymbol, 0, Qt::AlignTop);
    m_noticeText = plainLabel(QString(), TextStyle::callout, m_noticeRow);
    m_noticeText->setWordWrap(true);
    notice->addWidget(m_noticeText, 1);
    m_quit = new QPushButton(m_noticeRow);
    connect(m_quit, &QPushButton::clicked, this, [this] { m_model.quit(m_app); });
    notice->addWidget(m_quit, 0, Qt::AlignVCenter);
    column->addWidget(m_noticeRow);

    // What will be removed.
    m_contents = new QWidget(body);
    auto* contents = new QVBoxLayout(m_contents);
    contents->setContentsMargins(0, 0, 0, 0);
    contents->setSpacing(spacing);
    auto* removed = new Card(cardPadding, m_contents);
    QVBoxLayout* card = removed->contentLayout();
    card->setSpacing(cardSpacing);
    card->addWidget(new SectionTitle(L("What will be removed"), removed));
    auto* appRow = new QHBoxLayout;
    appRow->setSpacing(8);
    m_includeApp = new QCheckBox(removed);
    // toggled is also emitted when code changes the box, which is why refresh() blocks the signal
    // while it sets the state.
    connect(m_includeApp, &QCheckBox::toggled, this, [this](bool on) { m_model.setIncludeApp(on); });
    appRow->addWidget(m_includeApp);
    m_appIcon = symbolLabel(smallIconSize, removed);
    appRow->addWidget(m_appIcon);
    appRow->addWidget(plainLabel(L("The app itself"), TextStyle::body, removed, QFont::Medium));
    appRow->addStretch(1);
    m_appSize = secondaryText(QString(), TextStyle::body, removed);
    m_appSize->setWordWrap(false);
    appRow->addWidget(m_appSize);
    card->addLayout(appRow);

    m_searching = new QWidget(removed);
    auto* searching = new QHBoxLayout(m_searching);
    searching->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar(m_searching);
    // An empty range makes the bar a busy indicator without a percentage, as the length of the
    // search is unknown.
    spinner->setRange(0, 0);
    spinner->setFixedSize(36, 8);
    spinner->setTextVisible(false);
    searching->addWidget(spinner, 0, Qt::AlignTop);
    auto* searchingText = new QVBoxLayout;
    searchingText->setSpacing(2);
    searchingText->addWidget(secondaryText(L("Looking for its files…"), TextStyle::body, m_searching));
    searchingText->addWidget(secondaryText(
        L("If macOS asks whether Quenfold may access data from other apps, choose Allow."), TextStyle::caption,
        m_searching));
    searching->addLayout(searchingText, 1);
    card->addWidget(m_searching);

    m_leftovers = new LeftoverListModel(m_model, this);
    m_leftoverList = new QListView(removed);
    m_leftoverList->setModel(m_leftovers);
    auto* delegate = new LeftoverListDelegate(m_leftoverList);
    m_leftoverList->setItemDelegate(delegate);
    m_leftoverList->setFrameShape(QFrame::NoFrame);
    m_leftoverList->setSelectionMode(QAbstractItemView::NoSelection);
    // The list never scrolls by itself. refresh() makes it as tall as its rows together, and the
    // outer scroll area moves it with the rest of the page.
    m_leftoverList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_leftoverList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_leftoverList->viewport()->setAutoFillBackground(false);
    connect(delegate, &LeftoverListDelegate::revealRequested, this,
            [this](const QString& path) { m_model.showInFileManager(path); });
    card->addWidget(m_leftoverList);
    m_noLeftovers = secondaryText(L("No other files of this app were found in your Library folder."),
                                  TextStyle::callout, removed);
    card->addWidget(m_noLeftovers);
    contents->addWidget(removed);
    contents->addWidget(secondaryText(L("Only files in your own Library folder are removed. Files some apps install "
                                        "for all users (in /Library) are left alone."),
                                      TextStyle::caption, m_contents));
    column->addWidget(m_contents);
    column->addStretch(1);

    // Bottom bar.
    m_bottomBar = new QWidget(this);
    auto* bar = new QVBoxLayout(m_bottomBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    auto* divider = new QFrame(m_bottomBar);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    bar->addWidget(divider);
    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(barMargin, barMargin, barMargin, barMargin);
    auto* totals = new QVBoxLayout;
    totals->setSpacing(2);
    m_total = plainLabel(QString(), TextStyle::callout, m_bottomBar, QFont::DemiBold);
    totals->addWidget(m_total);
    totals->addWidget(
        secondaryText(L("You can put everything back from the Trash until you empty it."), TextStyle::caption, m_bottomBar));
    barRow->addLayout(totals, 1);
    m_uninstallButton = new PrimaryButton(QString(), m_bottomBar);
    m_uninstallButton->setIcon(SymbolIcon::icon(QStringLiteral("trash"), Brand::navy));
    connect(m_uninstallButton, &QPushButton::clicked, this, [this] {
        // An empty std::function throws when called, so a view built without a callback ignores
        // the click.
        if (m_uninstall)
            m_uninstall();
    });
    barRow->addWidget(m_uninstallButton);
    bar->addLayout(barRow);
    outer->addWidget(m_bottomBar);

}

QPushButton* AppDetail::uninstallButton() const
{
    return m_uninstallButton;
}

bool AppDetail::showsContents() const
{
    // isHidden() reports the state set by refresh(). isVisible() would also be false while the
    // window itself is not on screen.
    return !m_contents->isHidden();
}

void AppDetail::show(const InstalledApp& app)
{
    // Stored before refresh(), which reads m_app throughout; the button handlers use the same
    // member and so switch to the new app as well.
    m_app = app;
    refresh();
}

// Can be called as often as needed, since each part is set from the current state and not from
// what was shown before. A protected app ends it early, after the header and the notice.
void AppDetail::refresh()
{
    const QIcon icon = AppIcon::icon(m_app.path, m_app.iconName);
    m_icon->setPixmap(icon.pixmap(iconSize, iconSize));
    m_appIcon->setPixmap(icon.pixmap(smallIconSize, smallIconSize));
    m_name->setText(m_app.name);
    m_version->setText(versionLine(m_app));
    m_lastUsed->setText(lastUsedText(m_app.lastUsed));

    const bool isProtected = m_app.protectedReason.has_value();
    // Protection goes first: a protected app is never reported as running, so its notice gives the
    // reason and the quit button stays hidden.
    const bool running = !isProtected && m_model.runningInstance(m_app).has_value();
    m_noticeRow->setHidden(!isProtected && !running);
    m_quit->setHidden(!running);
    const int glyph = m_noticeSymbol->width();
    if (isProtected) {
        const QColor color = m_noticeText->palette().color(QPalette::PlaceholderText);
        m_noticeSymbol->setPixmap(SymbolIcon::pixmap(QStringLiteral("lock.fill"), glyph, color));
        m_noticeText->setText(L("This app cannot be uninstalled: %@.", {*m_app.protectedReason}));
        makeSecondary(m_noticeText);
    } else if (running) {
        m_noticeSymbol->setPixmap(SymbolIcon::pixmap(QStringLiteral("exclamationmark.triangle.fill"), glyph, SystemColor::orange()));
        m_noticeText->setText(L("%@ is open. Quit it before uninstalling.", {m_app.name}));
        // Both notices share one label, so the colour is set along with the text each time. The
        // palette is copied, changed in this one role and set again.
        QPalette palette = m_noticeText->palette();
        palette.setColor(QPalette::WindowText, SystemColor::orange());
        m_noticeText->setPalette(palette);
        m_quit->setText(L("Quit %@", {m_app.name}));
    }

    m_contents->setHidden(isProtected);
    m_bottomBar->setHidden(isProtected);
    // The contents and the bottom bar are hidden for a protected app, so their widgets may keep
    // the values of the app shown before; the next unprotected app overwrites them.
    if (isProtected)
        return;

    {
        // Without the blocker, setChecked would emit toggled and send the model's own value back
        // to it in the middle of a refresh.
        const QSignalBlocker blocker(m_includeApp);
        m_includeApp->setChecked(m_model.includeApp());
    }
    const auto size = m_model.sizes().constFind(m_app.id());
    // An app with no entry in the size table yet shows "…", which differs from a known size of
    // zero.
    m_appSize->setText(size == m_model.sizes().constEnd() ? QStringLiteral("…") : formatFileBytes(*size));
    m_searching->setHidden(!m_model.loadingLeftovers());
    // The list model is brought up to date before its rows are counted and measured below.
    m_leftovers->refresh();
    // One of three parts is shown at a time: the search note while loading, then either the list
    // or the text that nothing was found. Leftovers already present during a search stay hidden
    // until it ends.
    const bool hasLeftovers = !m_model.loadingLeftovers() && !m_model.leftovers().isEmpty();
    m_leftoverList->setHidden(!hasLeftovers);
    m_noLeftovers->setHidden(m_model.loadingLeftovers() || hasLeftovers);
    if (hasLeftovers) {
        int height = 0;
        // Rows may differ in height, so each one is measured. Rows of 30, 30 and 44 give 104, and
        // the list is fixed at 106.
        for (int row = 0; row < m_leftovers->rowCount(); ++row)
            height += m_leftoverList->sizeHintForRow(row);
        m_leftoverList->setFixedHeight(height + 2);
    }

    m_total->setText(L("Will be moved to the Trash: %@", {formatFileBytes(m_model.chosenBytes())}));
    // The label follows the checkbox: with the app itself left out, the button removes nothing but
    // the chosen files.
    m_uninstallButton->setText(m_model.includeApp() ? L("Uninstall…") : L("Remove Selected Files…"));
    const bool nothing = !m_model.includeApp() && m_model.chosenLeftovers().isEmpty();
    // The button waits for a running removal and for the search, and needs something chosen. An
    // open app blocks it only when the app itself is included: with the box cleared and two
    // leftovers chosen, the files can be removed while the app runs; with the box ticked, the app
    // has to be quit first.
    m_uninstallButton->setEnabled(!m_model.removing() && !m_model.loadingLeftovers() && !nothing
                                  && !(m_model.includeApp() && running));
}

} // namespace velmora::app
