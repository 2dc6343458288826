/*
 * Builds the guide's widgets once and from then on brings them into line with the model. A click
 * or key calls the model, the model emits `changed`, and `render` updates pages, step rows,
 * footer, folder list and watch switch together. `create` ties the model to the application:
 * settings changes come in through `settingsChanged`, and `finished` goes out as a selection and,
 * for two of the items, the start of their work. The page makers and the side panel fill members
 * that `render` uses, so they must run before its first call.
 */
#include "Shell/OnboardingView.h"

#include "AppModel/AppModel.h"
#include "AppModel/WatchService.h"
#include "Design/Brand.h"
#include "Design/Card.h"
#include "Design/CardButton.h"
#include "Design/FeatureIcon.h"
#include "Design/PrimaryButton.h"
#include "Design/SlideReveal.h"
#include "Design/SlidingPages.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Health/HealthMonitor.h"
#include "Organizer/OrganizerModel.h"
#include "Shell/AppIcon.h"
#include "Shell/FloatingIcon.h"
#include "Shell/FolderChooser.h"
#include "Shell/OnboardingModel.h"
#include "Shell/OnboardingStepRow.h"
#include "Shell/ToolModels.h"
#include "Store/Localization.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace velmora::app {

namespace {

// The backdrop of the step list. It paints itself rather than using a style sheet, since the
// gradient spans the panel's whole area and a symbol lies over it.
class SidePanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), Brand::heroGradient(QRectF(rect())));
        // Set after the gradient is filled, so that just the symbol is faint.
        painter.setOpacity(0.12);
        // The 160-point symbol starts 120 from the right edge and 130 from the bottom, so 40 and
        // 30 points of it run off the corner and are clipped.
        const QRectF sparkle(width() - 160 + 40, height() - 160 + 30, 160, 160);
        SymbolIcon::paint(painter, sparkle, QStringLiteral("sparkles"), Brand::gold);
    }
};

// Returned without a parent; adding it to a page's layout gives it one, and with it an owner.
QWidget* heading(const QString& title, const QString& subtitle)
{
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(plainLabel(title, TextStyle::title2, block, QFont::Bold));
    auto* sub = secondaryText(subtitle, TextStyle::body, block);
    layout->addWidget(sub);
    return block;
}

// Used for the margins in `page` and again in `makeWelcome` to work out how wide a row of pills
// may be; both must use the same value.
constexpr int pageSideMargin = 36;

// A choice card's symbol on a 44-point rounded tile: navy on the gold
// gradient for the recommended choice, the accent on pale gold otherwise.
class SymbolTile : public QWidget {
public:
    SymbolTile(QString symbol, bool primary, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_primary(primary)
    {
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        painter.setPen(Qt::NoPen);
        if (m_primary)
            painter.setBrush(Brand::goldGradient(area));
        else
            painter.setBrush(withOpacity(Brand::gold, 0.14));
        painter.drawRoundedRect(area, 12, 12);
        // The inset of 11 on each side leaves 44 - 22 = 22 points for the symbol. The accent is
        // resolved at each paint, so it follows a change of palette.
        SymbolIcon::paint(painter, area.adjusted(11, 11, -11, -11), m_symbol,
                          m_primary ? Brand::navyDeep : Brand::accent.resolve(palette()));
    }

private:
    QString m_symbol;
    bool m_primary;
};

// A capsule holding a symbol and a short text, in gold.
QWidget* pill(const QString& symbol, const QString& text, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("pill"));
    // The selector names this one object: a QLabel is a QFrame too, so a plain `QFrame` rule would
    // put a border and background on the text inside as well. The colours are written with their
    // alpha, which the plain `name()` would drop.
    frame->setStyleSheet(QStringLiteral("QFrame#pill { border-radius: 14px; background: %1; border: 1px solid %2; }")
                             .arg(withOpacity(Brand::gold, 0.12).name(QColor::HexArgb),
                                  withOpacity(Brand::gold, 0.30).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(6);
    auto* icon = new SymbolView(symbol, 14, frame);
    icon->setTint(Brand::accent.resolve(frame->palette()));
    row->addWidget(icon);
    row->addWidget(plainLabel(text, TextStyle::callout, frame));
    return frame;
}

// `items` in centred rows no wider than `width`, filled in order; long
// translations move the last items to a row of their own instead of
// cutting their texts.
QVBoxLayout* centredRows(const QList<QWidget*>& items, int width, int spacing)
{
    auto* rows = new QVBoxLayout;
    rows->setSpacing(spacing);
    QHBoxLayout* row = nullptr;
    // Width taken in the current row, counting the gaps between items but not the stretches.
    int used = 0;
    for (QWidget* item : items) {
        const int wanted = item->sizeHint().width();
        // With width 400 and spacing 10, items of 180, 150 and 120 give 180, then 180 + 10 + 150 =
        // 340, then 340 + 10 + 120 = 470, which is too wide, so the third opens a new row. An item
        // wider than `width` still gets a row, alone.
        if (!row || used + spacing + wanted > width) {
            if (row)
                row->addStretch(1);
            row = new QHBoxLayout;
            row->setSpacing(spacing);
            // One stretch before the items and one after them centre the row. The closing one is
            // added when the next row begins, or after the loop for the last row; with no items
            // there is no row to close.
            row->addStretch(1);
            rows->addLayout(row);
            used = wanted;
        } else {
            used += spacing + wanted;
        }
        row->addWidget(item);
    }
    if (row)
        row->addStretch(1);
    return rows;
}

// An empty page with the common margins. The bottom margin is 0 because the footer below the pages
// brings its own 20. Callers cast the layout back to QVBoxLayout, so its type must not change here
// alone.
QWidget* page(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(pageSideMargin, 34, pageSideMargin, 0);
    layout->setSpacing(18);
    return widget;
}

} // namespace

// Makes the model first, as the view's constructor already reads it. The handlers keep references
// to `tools` and its application model, so both must outlive the guide.
OnboardingView* OnboardingView::create(ToolModels& tools, QWidget* parent)
{
    AppModel& app = tools.app();
    auto* model = new OnboardingModel(
        app.settingsAccess(), QDir::homePath(), [&app] { app.addAllUserFolders(); },
        [&app](bool on) { app.watch().setEnabled(on); });
    auto* view = new OnboardingView(model, parent);
    // Deleted with the view, after its widgets.
    model->setParent(view);
    // Settings changed elsewhere also reach the view this way: the model passes the news on as
    // `changed`, which runs `render`.
    connect(&app, &AppModel::settingsChanged, model, &OnboardingModel::settingsChanged);
    // The item is selected first and its work started after that; other items than these two are
    // just selected. The context is `tools`, so the handler does not depend on the view as a
    // receiver.
    connect(model, &OnboardingModel::finished, &tools, [&app, &tools](SidebarItem item) {
        app.setSelection(item);
        if (item == SidebarItem::organizer)
            tools.organizer().analyze();
        else if (item == SidebarItem::insights)
            tools.health().check(false);
    });
    return view;
}

OnboardingView::OnboardingView(OnboardingModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    // Minimum and maximum become equal, so a host that clamps the size hint between them, as
    // `OnboardingOverlay::cardSize` does, arrives at exactly this size.
    setFixedSize(cardWidth, cardHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(makeSidePanel());

    auto* column = new QWidget(this);
    column->setAutoFillBackground(true);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    m_pages = new SlidingPages(column);
    // The order must match `OnboardingModel::Step`, because `render` passes the step number as the
    // page's index: 0 is the welcome, 3 the last page.
    m_pages->addWidget(makeWelcome());
    m_pages->addWidget(makeWhatItDoes());
    m_pages->addWidget(makeFolders());
    m_pages->addWidget(makeReady());
    columnLayout->addWidget(m_pages, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(36, 20, 36, 20);
    m_back = new QPushButton(SymbolIcon::icon(QStringLiteral("chevron.left"), palette().text().color()), L("Back"),
                             column);
    m_back->setFlat(true);
    m_skip = new QPushButton(L("Skip for Now"), column);
    m_skip->setFlat(true);
    // Created without text; `render` sets the title, which depends on the step.
    m_primary = new PrimaryButton(QString(), column);
    m_primary->setDefault(true);
    footer->addWidget(m_back);
    footer->addStretch(1);
    footer->addWidget(m_skip);
    footer->addWidget(m_primary);
    columnLayout->addLayout(footer);
    row->addWidget(column, 1);

    // The buttons talk to the model alone. What they change on screen comes back through
    // `changed`, so clicks and the Return key take the same path.
    connect(m_back, &QPushButton::clicked, m_model, &OnboardingModel::back);
    connect(m_skip, &QPushButton::clicked, m_model, &OnboardingModel::skip);
    connect(m_primary, &QPushButton::clicked, m_model, &OnboardingModel::primary);
    connect(m_model, &OnboardingModel::changed, this, &OnboardingView::render);
    // Lets the view itself hold the focus, so that Return arrives in `keyPressEvent` even when no
    // button has it.
    setFocusPolicy(Qt::StrongFocus);
    // Comes last: it uses the pages, the step rows, the footer buttons, the folder list and the
    // switch, which have to exist by now.
    render();
}

QWidget* OnboardingView::makeSidePanel()
{
    auto* panel = new SidePanel(this);
    panel->setFixedWidth(sidePanelWidth);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* icon = new QLabel(panel);
    icon->setPixmap(appIconPixmap(34, devicePixelRatioF()));
    header->addWidget(icon);
    auto* name = plainLabel(QStringLiteral("Quenfold"), TextStyle::title3, panel, QFont::Bold);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(Brand::goldLight.name()));
    header->addWidget(name, 1);
    layout->addLayout(header);
    layout->addSpacing(34);

    const QStringList titles = OnboardingModel::stepTitles();
    // Row i stands for step i, which `render` relies on when it sets the states; the number shown
    // is i + 1. The list of titles therefore needs one entry for each page, in the same order.
    for (int i = 0; i < titles.size(); ++i) {
        auto* row = new OnboardingStepRow(i + 1, titles[i], panel);
        layout->addWidget(row);
        m_stepRows.append(row);
    }
    // Takes up the spare height, which holds the steps at the top and the caption at the bottom.
    layout->addStretch(1);
    auto* caption = new QHBoxLayout;
    auto* lock = new SymbolView(QStringLiteral("lock.shield.fill"), 12, panel);
    lock->setTint(withOpacity(Qt::white, 0.55));
    caption->setSpacing(6);
    auto* note = plainLabel(L("Everything stays on this Mac"), TextStyle::caption, panel);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 140);"));
    // Aligned to the top so that the lock stays beside the first line when a longer translation
    // wraps.
    caption->addWidget(lock, 0, Qt::AlignTop);
    caption->addWidget(note, 1);
    layout->addLayout(caption);
    return panel;
}

QWidget* OnboardingView::makeWelcome()
{
    auto* widget = page(this);
    auto* layout = static_cast<QVBoxLayout*>(widget->layout());
    // Parts 22 apart, the lines of the text block 10 apart. The icon's glow
    // reaches past its frame, so the space below it and the bottom margin
    // give that overhang back.
    constexpr int partSpacing = 22;
    constexpr int lineSpacing = 10;
    layout->setSpacing(0);
    // Together with the equal stretch at the end, this centres the whole block vertically. The
    // layout's own spacing is 0, since the gaps here are set one by one.
    layout->addStretch(1);
    m_floatingIcon = new FloatingIcon(widget);
    layout->addWidget(m_floatingIcon);
    layout->addSpacing(partSpacing - FloatingIcon::overhang);
    auto* title = plainLabel(L("Welcome to Quenfold"), TextStyle::title2, widget, QFont::Bold);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(lineSpacing);
    auto* subtitle = plainLabel(L("Your Mac — tidy, light and healthy."), TextStyle::title3, widget);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(Brand::accent.resolve(palette()).name()));
    layout->addWidget(subtitle);
    layout->addSpacing(lineSpacing);
    auto* text = plainLabel(L("Quenfold organizes your files, frees up space, cleans your mailbox and spots problems "
                              "before you notice them. You stay in control: nothing changes without your OK."),
                            TextStyle::body, widget);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    // A fixed width makes the wrapped text's height certain, which the row of stretches below then
    // keeps.
    text->setFixedWidth(460);
    makeSecondary(text);
    // Centred by stretches rather than by alignment: an aligned item is asked
    // for its height at the page's full width, and the wrapped text would be
    // cut to the lines it needs at that width.
    auto* textRow = new QHBoxLayout;
    textRow->addStretch(1);
    textRow->addWidget(text);
    textRow->addStretch(1);
    layout->addLayout(textRow);
    layout->addSpacing(partSpacing);
    const std::pair<const char*, QString> pillTexts[] = {
        {"hand.raised.fill", L("You approve every change")},
        {"arrow.uturn.backward", L("Undo and Trash, never lost")},
        {"wifi.slash", L("Works offline")},
    };
    QList<QWidget*> pills;
    for (const auto& [symbol, text] : pillTexts)
        pills.append(pill(QString::fromLatin1(symbol), text, widget));
    // The width left for pills is the card less the side panel and both page margins of 36. It is
    // computed because the page has not been laid out yet and cannot be asked for its real width.
    layout->addLayout(centredRows(pills, cardWidth - sidePanelWidth - 2 * pageSideMargin, 10));
    layout->addSpacing(FloatingIcon::overhang);
    layout->addStretch(1);
    return widget;
}

QWidget* OnboardingView::makeWhatItDoes()
{
    auto* widget = page(this);
    auto* layout = static_cast<QVBoxLayout*>(widget->layout());
    layout->addWidget(heading(L("Everything in one place"), L("Pick what you need from the sidebar any time.")));
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    const Feature features[] = {Feature::organizer, Feature::cleaner, Feature::mail,
                                Feature::uninstaller, Feature::insights, Feature::diskHealth};
    int index = 0;
    // Fills the grid from left to right, two cards to a row: index 3 goes to row 3 / 2 = 1, column
    // 3 % 2 = 1, and the six features make three rows.
    for (Feature feature : features) {
        auto* card = new Card(12, widget);
        card->setMinimumHeight(78);
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        // Held at the top so that the icon stays level with the title when the text under it needs
        // several lines.
        row->addWidget(new FeatureIcon(feature, 38, card), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(plainLabel(title(feature), TextStyle::headline, card, QFont::DemiBold));
        auto* sub = secondaryText(subtitle(feature), TextStyle::callout, card);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        card->contentLayout()->addLayout(row);
        grid->addWidget(card, index / 2, index % 2);
        ++index;
    }
    layout->addLayout(grid);
    layout->addStretch(1);
    return widget;
}

QWidget* OnboardingView::makeFolders()
{
    auto* widget = page(this);
    auto* layout = static_cast<QVBoxLayout*>(widget->layout());
    layout->addWidget(heading(L("Which folders may Quenfold look at?"),
                              L("Quenfold only reads and organizes folders you allow. System folders, app data, apps "
                                "and software projects are always left alone.")));
    auto* choices = new QHBoxLayout;
    choices->setSpacing(14);
    const struct {
        const char* symbol;
        QString title, text;
        bool primary;
    } cards[] = {
        {"house.fill", L("All my folders"), L("Your home folder and connected drives. Recommended."), true},
        {"folder.badge.plus", L("Let me choose"), L("Pick specific folders, e.g. Desktop and Downloads."), false},
    };
    // Both cards are built alike. The recommended one differs in its gold tile, its border and its
    // click, which goes straight to the model; the other has to ask for folders first and so goes
    // through the view.
    for (const auto& c : cards) {
        auto* button = new CardButton(16, widget);
        QVBoxLayout* content = button->contentLayout();
        button->setMinimumHeight(130);
        content->setSpacing(10);
        content->addWidget(new SymbolTile(QString::fromLatin1(c.symbol), c.primary, widget), 0, Qt::AlignLeft);
        if (c.primary)
            button->card()->setBorder(withOpacity(Brand::gold, 0.6), 1.5);
        content->addWidget(plainLabel(c.title, TextStyle::headline, widget, QFont::DemiBold));
        auto* text = secondaryText(c.text, TextStyle::callout, widget);
        // The stretch after the text keeps the contents of both cards at the top, even if one text
        // is longer than the other.
        content->addWidget(text);
        content->addStretch(1);
        if (c.primary)
            connect(button, &QPushButton::clicked, m_model, &OnboardingModel::chooseAllFolders);
        else
            connect(button, &QPushButton::clicked, this, &OnboardingView::chooseFolders);
        choices->addWidget(button, 1);
    }
    layout->addLayout(choices);

    m_folderList = new QWidget(widget);
    // This sheet has no selector, so it reaches the labels inside too. That is why `render` gives
    // each line a transparent background; otherwise the tint would be laid on twice behind the
    // text.
    m_folderList->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;")
                                    .arg(withOpacity(SystemColor::green(), 0.08).name(QColor::HexArgb)));
    // Left empty here; `render` fills it once there is a folder to show.
    m_folderLines = new QVBoxLayout(m_folderList);
    m_folderLines->setContentsMargins(12, 12, 12, 12);
    m_folderLines->setSpacing(6);
    // Showing and hiding the list is left to this object, through `setShown` in `render`.
    m_folderReveal = new SlideReveal(m_folderList);
    layout->addWidget(m_folderList);
    // Pushes the note about permission to the bottom, away from the list that comes and goes above
    // it.
    layout->addStretch(1);

    auto* note = new QHBoxLayout;
    note->addWidget(new SymbolView(QStringLiteral("info.circle.fill"), 14, widget), 0, Qt::AlignTop);
    auto* text = secondaryText(L("When Quenfold first looks inside Desktop, Documents or Downloads, macOS asks for "
                                 "permission. Choose Allow, otherwise those folders are skipped."),
                               TextStyle::callout, widget);
    note->addWidget(text, 1);
    layout->addLayout(note);
    return widget;
}

QWidget* OnboardingView::makeReady()
{
    auto* widget = page(this);
    auto* layout = static_cast<QVBoxLayout*>(widget->layout());
    layout->addWidget(heading(L("You're all set"), L("Where would you like to start?")));
    const struct {
        Feature feature;
        QString title, text;
        SidebarItem item;
    } options[] = {
        {Feature::organizer, L("Analyze my files"), L("See what can be sorted and which files you could delete."),
         SidebarItem::organizer},
        {Feature::insights, L("Check my Mac's health"), L("Disk, battery, startup and internet at a glance."),
         SidebarItem::insights},
        {Feature::home, L("Look around first"), L("Go to the Home screen."), SidebarItem::home},
    };
    auto* stack = new QVBoxLayout;
    stack->setSpacing(10);
    // One button for each way to end the guide. The icon's feature and the item to open are
    // separate values, as the model and `finished` work with the sidebar item.
    for (const auto& option : options) {
        auto* button = new CardButton(12, widget);
        QVBoxLayout* content = button->contentLayout();
        button->setMinimumHeight(64);
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        row->addWidget(new FeatureIcon(option.feature, 36, widget));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(plainLabel(option.title, TextStyle::headline, widget, QFont::DemiBold));
        auto* text = plainLabel(option.text, TextStyle::callout, widget);
        makeSecondary(text);
        texts->addWidget(text);
        row->addLayout(texts, 1);
        row->addWidget(new SymbolView(QStringLiteral("chevron.right"), 12, widget));
        content->addLayout(row);
        // Copied because `option` refers to an array that is gone when this method returns, long
        // before a click can come.
        const SidebarItem item = option.item;
        connect(button, &QPushButton::clicked, m_model, [this, item] { m_model->finish(item); });
        // Kept so that `render` can disable this one choice while no folder is authorised; the
        // other two need none.
        if (item == SidebarItem::organizer)
            m_analyze = button;
        stack->addWidget(button);
    }
    layout->addLayout(stack);

    m_watch = new QCheckBox(L("Tell me when new files pile up in Desktop or Downloads"), widget);
    // `toggled` fires for changes made by code as well as by the user. Comparing with the stored
    // value keeps a box that merely shows the settings from writing them back.
    connect(m_watch, &QCheckBox::toggled, m_model, [this](bool on) {
        if (on != m_model->watchForNewFiles())
            m_model->setWatchForNewFiles(on);
    });
    layout->addWidget(m_watch);
    auto* watchNote = secondaryText(L("A notification lets you sort them with one click. Nothing moves automatically."),
                                    TextStyle::caption, widget);
    layout->addWidget(watchNote);
    layout->addStretch(1);
    return widget;
}

void OnboardingView::chooseFolders()
{
    // The `app::` is needed: inside this class the bare name finds this method, not the free
    // function. An empty answer leaves the model untouched; otherwise it saves what is new and its
    // `changed` brings the list up to date.
    const QStringList chosen =
        app::chooseFolders(this, L("Choose the folders Quenfold may organize."), L("Allow"));
    if (!chosen.isEmpty())
        m_model->addChosenFolders(chosen);
}

void OnboardingView::keyPressEvent(QKeyEvent* event)
{
    // Key_Enter is the one on the number pad. Both keys are taken here even on the last step,
    // where the model does nothing with them; other keys go on to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_model->returnPressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Sets everything that depends on the model, whatever it was that changed, so it has to give the
// same result when run twice in a row.
void OnboardingView::render()
{
    const int step = m_model->step();
    m_pages->slideTo(step, m_model->forward());
    for (int i = 0; i < m_stepRows.size(); ++i) {
        // On step 2, rows 0 and 1 are completed, row 2 is current and row 3 upcoming. Going back
        // turns completed rows into upcoming ones in the same way.
        m_stepRows[i]->setState(i < step    ? OnboardingStepRow::State::completed
                                : i == step ? OnboardingStepRow::State::current
                                            : OnboardingStepRow::State::upcoming);
    }

    m_back->setVisible(m_model->showsBack());
    m_skip->setVisible(m_model->showsSkip());
    m_primary->setVisible(m_model->showsPrimary());
    m_primary->setText(m_model->primaryTitle() + QStringLiteral("  →"));

    // A list on its way out keeps its lines until it has gone.
    const QStringList lines = m_model->folderLines();
    if (!lines.isEmpty()) {
        // `takeAt` hands over the layout item, which does not own its widget, so both are deleted,
        // the widget first while the item can still name it.
        while (QLayoutItem* item = m_folderLines->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString& line : lines) {
            auto* entry = plainLabel(QStringLiteral("✔ ") + line, TextStyle::body, m_folderList);
            entry->setStyleSheet(
                QStringLiteral("color: %1; background: transparent;").arg(SystemColor::green().name()));
            m_folderLines->addWidget(entry);
        }
    }
    // Follows the folders of this moment, so the list slides away again if the last one is removed
    // in the settings.
    m_folderReveal->setShown(!lines.isEmpty());

    m_analyze->setEnabled(m_model->canAnalyze());
    m_watch->setEnabled(m_model->watchSwitchEnabled());
    // Blocks `toggled` until the end of this method, so that setting the box from the model does
    // not come back as a user's choice.
    const QSignalBlocker blocker(m_watch);
    m_watch->setChecked(m_model->watchForNewFiles());
}

} // namespace velmora::app
