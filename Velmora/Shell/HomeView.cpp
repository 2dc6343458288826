/*
 * Builds the home page once and from then on only rewrites its labels, tints and visibility.
 * HomeView::create ties the page to the application: changes in settings, health history and
 * alerts reach HomeModel, whose changed signal makes render pull every displayed value again.
 * Clicks travel the other way: task, free-space and insight clicks go into the model and come out
 * as a navigate request that sets AppModel's selection, while Check Everything and the folder
 * change leave the view as its own signals. All widgets must exist before the first render,
 * because it uses them without null checks; only the add-all-folders widget may be absent.
 */
#include "Shell/HomeView.h"

#include "AppModel/AppModel.h"
#include "Design/AddAllFoldersButton.h"
#include "Design/Brand.h"
#include "Design/AdaptiveGrid.h"
#include "Design/Card.h"
#include "Design/CardButton.h"
#include "Design/CircledSymbol.h"
#include "Design/FeatureIcon.h"
#include "Design/PrimaryButton.h"
#include "Design/SectionTitle.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "FullCheck/FullCheckModel.h"
#include "FullCheck/FullCheckPanel.h"
#include "Health/AlertsModel.h"
#include "Health/HealthMonitor.h"
#include "Shell/HomeInsightBanner.h"
#include "Shell/HomeModel.h"
#include "Shell/ToolModels.h"
#include "Store/Localization.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

namespace velmora::app {

namespace {

// The margins lie inside this maximum, so the contents get at most 920 - 2 * 28 = 864.
constexpr int pageMaximumWidth = 920;
constexpr int pageMargin = 28;
constexpr int partSpacing = 26;
// QProgressBar counts in int, which a disk size in bytes overflows, so render scales the fraction
// to this many steps.
constexpr int progressSteps = 1000;
// The task cards stand two side by side, the status cards three, while each
// keeps this width; in a narrower window they stack.
constexpr int taskCardMinimumWidth = 300;
constexpr int statusCardMinimumWidth = 210;

// The hero's rounded navy surface with its gold edge.
class HeroSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The area is pulled in by 1 on each side because the pen is centred on the outline; at the
    // widget's very edge part of the stroke would be clipped. The sparkle is placed from the right
    // edge: in a surface 800 wide the area ends at 799, so it spans 669 to 779 and keeps 20 clear
    // of the edge. The opacity is lowered only after the surface is drawn, so it fades the symbol
    // alone.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(withOpacity(Brand::gold, 0.35), 1));
        painter.setBrush(Brand::heroGradient(area));
        painter.drawRoundedRect(area, 22, 22);
        const QRectF sparkle(area.right() - 130, area.top() + 10, 110, 110);
        painter.setOpacity(0.22);
        SymbolIcon::paint(painter, sparkle, QStringLiteral("sparkles"), Brand::goldLight);
    }
};

// Kept apart from linkButton so that makeStatus can give a button built elsewhere the same look as
// the links beside it.
void styleAsLink(QPushButton* button)
{
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0; color: palette(link); }"));
}

QPushButton* linkButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    styleAsLink(button);
    return button;
}

// Builds only the header; the caller appends the rest to contentLayout(). The icon is handed back
// through `symbolView`, which must not be null, so that render can tint it again as the state
// changes.
Card* statusCard(const QString& symbol, const QString& title, SymbolView** symbolView, QWidget* parent)
{
    auto* card = new Card(14, parent);
    card->setMinimumHeight(96);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new CircledSymbol(symbol, 26, 14, card);
    *symbolView = icon;
    header->addWidget(icon);
    auto* titleLabel = plainLabel(title, TextStyle::caption, card, QFont::DemiBold);
    titleLabel->setWordWrap(true);
    makeSecondary(titleLabel);
    header->addWidget(titleLabel, 1);
    card->contentLayout()->setSpacing(6);
    card->contentLayout()->addLayout(header);
    return card;
}

} // namespace

// The model is made first, without a parent, because the view's constructor already connects to it
// and renders from it. The readers given to the model keep references to the health monitor and
// the alerts model, so both must outlive it.
HomeView* HomeView::create(ToolModels& tools, QWidget* parent)
{
    AppModel& app = tools.app();
    HealthMonitor& health = tools.health();
    auto* model = new HomeModel(
        app.settingsAccess(), [] { return QDateTime::currentDateTime(); }, [] { return DiskSpace::current(); },
        [&health] { return health.insights(); });
    FullCheckModel& check = tools.fullCheck();
    // Both widgets are made without a parent; the layouts they are added to in the constructor
    // make them children of the page, which then deletes them.
    auto* view = new HomeView(model, new AddAllFoldersButton(app), new FullCheckPanel(app, check), parent);
    // Deleted with the view, after its widgets.
    model->setParent(view);
    connect(&app, &AppModel::settingsChanged, model, &HomeModel::settingsChanged);
    connect(&health, &HealthMonitor::historyChanged, model, &HomeModel::insightsChanged);
    // The health card counts the critical alerts too, so it never says "All
    // good" beside a full disk the alerts already report.
    AlertsModel& alerts = tools.alerts();
    model->setAlertsReader([&alerts] { return alerts.current(); });
    connect(&alerts, &AlertsModel::changed, model, &HomeModel::insightsChanged);
    // A card click can therefore replace this very view: MainWindow answers a selection change by
    // building the next screen. It removes the old one with deleteLater, since the click is still
    // being handled inside it.
    connect(model, &HomeModel::navigate, &app, [&app](SidebarItem item) { app.setSelection(item); });
    connect(view, &HomeView::checkEverything, &check, &FullCheckModel::start);
    // The check model belongs to `tools`, not to this view, so a check may already be running when
    // the view is built. The signal reports only later changes, hence the direct call below. The
    // connection uses the view as its context, so it ends with the view whose pointer the lambda
    // holds.
    auto followCheck = [view, &check] { view->checkEverythingButton()->setEnabled(!check.isRunning()); };
    connect(&check, &FullCheckModel::changed, view, followCheck);
    followCheck();
    connect(view, &HomeView::changeFolders, &app, &AppModel::requestSettingsWindow);
    return view;
}

// Takes a model that must not be null and does not take ownership of it; create does that
// afterwards. The page is put together from top to bottom, and render is connected and run last,
// when the members it writes to have been set by makeHero, makeTasks and makeStatus.
HomeView::HomeView(HomeModel* model, QWidget* addAllFolders, QWidget* belowHero, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* scroll = new QScrollArea(this);
    // Lets the contents follow the width of the window; otherwise they would stay at their size
    // hint and the grids could not react to a wider or narrower pane.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    column->setSpacing(partSpacing);
    column->addWidget(makeHero());
    // In create this is the full check's panel, so it appears right below the button that starts
    // the check.
    if (belowHero)
        column->addWidget(belowHero);
    m_banner = new HomeInsightBanner(page);
    connect(m_banner, &QPushButton::clicked, m_model, &HomeModel::openInsights);
    column->addWidget(m_banner);
    column->addWidget(makeTasks());
    column->addWidget(makeStatus(addAllFolders));

    auto* privacy = new QHBoxLayout;
    privacy->addWidget(new SymbolView(QStringLiteral("lock.shield.fill"), 14, page));
    auto* note = secondaryText(L("Everything stays on your Mac. Nothing is changed without your OK, and removed "
                                 "files go to the Trash, so you can get them back."),
                               TextStyle::caption, page);
    privacy->addWidget(note, 1);
    column->addLayout(privacy);
    column->addStretch(1);
    page->setMaximumWidth(pageMaximumWidth);

    // Centres the page once it has reached its maximum width. The page alone has a stretch factor,
    // so it takes all the width up to 920, and what is left goes equally to the two spacers: a row
    // 1120 wide leaves 100 on either side.
    auto* centring = new QWidget;
    auto* row = new QHBoxLayout(centring);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(0);
    row->addWidget(page, 1);
    row->addStretch(0);
    scroll->setWidget(centring);
    setWindowTitle(L("Home"));

    connect(m_model, &HomeModel::changed, this, &HomeView::render);
    render();
}

// Sets m_greeting and m_checkEverything. The greeting starts empty because its text depends on the
// time and is filled in by render.
QWidget* HomeView::makeHero()
{
    auto* hero = new HeroSurface;
    auto* layout = new QVBoxLayout(hero);
    layout->setContentsMargins(26, 26, 26, 26);
    layout->setSpacing(10);

    auto* greetingRow = new QHBoxLayout;
    auto* sparkle = new SymbolView(QStringLiteral("sparkles"), 16, hero);
    sparkle->setTint(Brand::goldLight);
    greetingRow->addWidget(sparkle);
    m_greeting = plainLabel(QString(), TextStyle::headline, hero, QFont::DemiBold);
    m_greeting->setStyleSheet(QStringLiteral("color: %1;").arg(Brand::goldLight.name()));
    greetingRow->addWidget(m_greeting, 1);
    layout->addLayout(greetingRow);

    auto* headline = plainLabel(L("What do you need today?"), TextStyle::title2, hero, QFont::Bold);
    // Scales the style's own size rather than setting a fixed one. This relies on a font sized in
    // points; one sized in pixels reports -1 from pointSizeF.
    QFont big = headline->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    headline->setFont(big);
    headline->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(headline);

    auto* line = plainLabel(L("Pick a task below. Quenfold shows you everything first, and nothing changes without "
                              "your OK."),
                            TextStyle::body, hero);
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 191);"));
    layout->addWidget(line);

    auto* check = new PrimaryButton(L("Check Everything"), hero);
    m_checkEverything = check;
    check->setIcon(SymbolIcon::icon(QStringLiteral("checkmark.seal.fill"), Brand::navyDeep));
    check->setToolTip(L("Looks for junk, duplicates, browser data, startup programs and health problems in one go. "
                        "Nothing is changed."));
    // Signal to signal: the view starts nothing itself, and create connects the request to
    // FullCheckModel::start.
    connect(check, &QPushButton::clicked, this, &HomeView::checkEverything);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(check);
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);
    return hero;
}

// The task cards are fixed after construction; render does not touch them, so whatever must change
// later needs a member and a line there.
QWidget* HomeView::makeTasks()
{
    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new SectionTitle(L("What would you like to do?"), section));
    auto* grid = new AdaptiveGrid(taskCardMinimumWidth, 16, section, 2);
    const QList<TaskCard> cards = HomeModel::taskCards();
    for (int i = 0; i < cards.size(); ++i) {
        // A copy, because the click handler below captures it by value and runs long after the
        // local list is gone.
        const TaskCard task = cards[i];
        auto* button = new CardButton(16, section);
        button->setHoverTint(colors(task.feature)[1]);
        button->setMinimumHeight(104);
        // The visible title and subtitle are labels inside the card, so the button itself is given
        // the same texts for assistive technology.
        button->setAccessibleName(title(task.feature));
        button->setAccessibleDescription(subtitle(task.feature));
        Card* card = button->card();
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        row->addWidget(new FeatureIcon(task.feature, 48, card), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(5);
        texts->addWidget(plainLabel(title(task.feature), TextStyle::body, card, QFont::DemiBold));
        auto* sub = secondaryText(subtitle(task.feature), TextStyle::callout, card);
        texts->addWidget(sub);
        auto* action = plainLabel(task.action + QStringLiteral(" →"), TextStyle::callout, card, QFont::DemiBold);
        action->setStyleSheet(QStringLiteral("color: %1;").arg(colors(task.feature)[1].name()));
        texts->addWidget(action);
        texts->addStretch(1);
        row->addLayout(texts, 1);
        card->contentLayout()->addLayout(row);
        connect(button, &QPushButton::clicked, this, [this, task] { m_model->openTask(task); });
        grid->addWidget(button);
    }
    layout->addWidget(grid);
    return section;
}

// Creates the three cards with empty value labels and connects their links. Which links and hints
// are visible is left to render, so no state is decided here. The closing stretch in each card
// keeps its contents at the top when the card is taller than they need.
QWidget* HomeView::makeStatus(QWidget* addAllFolders)
{
    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new SectionTitle(L("Status"), section));
    auto* row = new AdaptiveGrid(statusCardMinimumWidth, 16, section, 3);

    Card* disk = statusCard(QStringLiteral("internaldrive.fill"), L("Free space"), &m_diskSymbol, section);
    m_freeSpace = plainLabel(QString(), TextStyle::headline, disk, QFont::DemiBold);
    m_freeSpaceBar = new QProgressBar(disk);
    m_freeSpaceBar->setTextVisible(false);
    m_freeSpaceBar->setRange(0, progressSteps);
    m_freeSpaceBar->setMaximumHeight(6);
    m_freeUpSpace = linkButton(L("Free Up Space"), disk);
    connect(m_freeUpSpace, &QPushButton::clicked, m_model, &HomeModel::freeUpSpace);
    disk->contentLayout()->addWidget(m_freeSpace);
    disk->contentLayout()->addWidget(m_freeSpaceBar);
    disk->contentLayout()->addWidget(m_freeUpSpace);
    disk->contentLayout()->addStretch(1);
    row->addWidget(disk);

    Card* health = statusCard(QStringLiteral("heart.text.square.fill"), L("Mac health"), &m_healthSymbol, section);
    m_health = plainLabel(QString(), TextStyle::headline, health, QFont::DemiBold);
    m_openInsights = linkButton(L("Open Insights"), health);
    connect(m_openInsights, &QPushButton::clicked, m_model, &HomeModel::openInsights);
    health->contentLayout()->addWidget(m_health);
    health->contentLayout()->addWidget(m_openInsights);
    health->contentLayout()->addStretch(1);
    row->addWidget(health);

    Card* folders = statusCard(QStringLiteral("folder.fill.badge.person.crop"), L("Folders the app may use"),
                               &m_foldersSymbol, section);
    m_folders = plainLabel(QString(), TextStyle::headline, folders, QFont::DemiBold);
    m_foldersHint = secondaryText(L("Allow folders so Quenfold can sort and clean them."), TextStyle::caption, folders);
    m_changeFolders = linkButton(L("Change…"), folders);
    connect(m_changeFolders, &QPushButton::clicked, this, &HomeView::changeFolders);
    folders->contentLayout()->addWidget(m_folders);
    folders->contentLayout()->addWidget(m_foldersHint);
    folders->contentLayout()->addWidget(m_changeFolders);
    if (addAllFolders) {
        // Only a push button can take the link style; another kind of widget is still added, with
        // its own look.
        if (auto* button = qobject_cast<QPushButton*>(addAllFolders))
            styleAsLink(button);
        m_addAllFolders = addAllFolders;
        folders->contentLayout()->addWidget(addAllFolders, 0, Qt::AlignLeft);
    }
    folders->contentLayout()->addStretch(1);
    row->addWidget(folders);

    layout->addWidget(row);
    return section;
}

// Reads the disk on each show event, including spontaneous ones, which MainWindow::showEvent
// filters out for its own start task. The new reading reaches the card through the model's changed
// signal and render.
void HomeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->refreshDisk();
}

// The changed signal does not say what changed, so everything is set again from the model. It
// keeps no state between runs and can be repeated at any time.
void HomeView::render()
{
    m_greeting->setText(m_model->greeting());

    const FreeSpaceCard disk = m_model->freeSpaceCard();
    // One tint for both the symbol and the filled part of the bar, so the two cannot disagree
    // about the warning.
    const QColor diskTint = disk.warning ? SystemColor::orange() : SystemColor::blue();
    m_diskSymbol->setTint(diskTint);
    m_freeSpace->setText(disk.text);
    m_freeSpaceBar->setVisible(disk.showsBar);
    // Computed even while the bar is hidden; the default total of 1 then keeps the divisor from
    // being zero. The division is done in double, since dividing the integers would give 0 for any
    // part smaller than the total: 125 of 500 gives 0.25 and so step 250, and 1 of 3 is cut to
    // step 333.
    m_freeSpaceBar->setValue(
        static_cast<int>(static_cast<double>(disk.barValue) / static_cast<double>(disk.barTotal) * progressSteps));
    m_freeSpaceBar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: %1; }").arg(diskTint.name()));
    m_freeUpSpace->setVisible(disk.showsFreeUpSpace);

    m_banner->setBanner(m_model->insightBanner());
    const HealthCard health = m_model->healthCard();
    m_healthSymbol->setTint(health.attentionCount > 0 ? SystemColor::orange() : SystemColor::green());
    m_health->setText(health.text);

    const FoldersCard folders = m_model->foldersCard();
    // The folder count picks one of two states. With 0 the symbol is orange and the hint and the
    // add-all widget are offered; with 2 it is green and only the Change link shows.
    m_foldersSymbol->setTint(folders.count > 0 ? SystemColor::green() : SystemColor::orange());
    m_folders->setText(folders.text);
    m_foldersHint->setVisible(folders.count == 0);
    m_changeFolders->setVisible(folders.count > 0);
    // Null when the view was built without the optional widget.
    if (m_addAllFolders)
        m_addAllFolders->setVisible(folders.count == 0);
}

} // namespace velmora::app
