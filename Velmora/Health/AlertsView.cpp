/*
 * Builds the alerts screen a single time and afterwards updates it from two sources: the model,
 * for the conditions found and the notification switch, and the watch service, for the
 * notification permission and the login item. A change signal from either one runs render(), which
 * refreshes the status line and the settings and lets renderAlerts() replace the alert cards when
 * the list differs. Input goes straight to the model or the service, and the check boxes are then
 * set from their state, so the screen does not decide anything itself.
 */
#include "Health/AlertsView.h"

#include "AppModel/AppServices.h"
#include "AppModel/WatchService.h"
#include "Design/Brand.h"
#include "Design/Card.h"
#include "Design/ScreenLayout.h"
#include "Design/SectionTitle.h"
#include "Design/SymbolIcon.h"
#include "Design/SystemSettings.h"
#include "Design/Typography.h"
#include "Health/AlertsModel.h"
#include "Platform/SystemSettingsLinks.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace velmora::app {

namespace {

constexpr int blockSpacing = 18;
constexpr int pageMargin = 20;
constexpr int cardPadding = 16;
constexpr int symbolSize = 18;
constexpr int smallSymbolSize = 14;

// A symbol and a text side by side, the symbol tinted.
QWidget* symbolLabel(const QString& symbol, const QColor& tint, QLabel* text, QWidget* parent,
                     SymbolView** symbolView = nullptr)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* mark = new SymbolView(symbol, smallSymbolSize, row);
    mark->setTint(tint);
    layout->addWidget(mark, 0, Qt::AlignVCenter);
    text->setParent(row);
    layout->addWidget(text, 1);
    // Handed out for callers that change the symbol later, as render() does with the status line;
    // the fixed rows leave it null.
    if (symbolView)
        *symbolView = mark;
    return row;
}

} // namespace

AlertsView::AlertsView(AppServices& app, AlertsModel& model, WatchService& watch, QWidget* parent)
    : QWidget(parent), m_app(app), m_model(model), m_watch(watch)
{
    // Made before the page, because screenLayout() takes the button as an argument.
    m_check = new QPushButton(L("Check Now"), this);
    m_check->setIcon(SymbolIcon::icon(QStringLiteral("arrow.clockwise"), palette().color(QPalette::ButtonText)));
    connect(m_check, &QPushButton::clicked, &m_model, &AlertsModel::check);
    QVBoxLayout* page = screenLayout(this, Feature::alerts, m_check);

    auto* scroll = new QScrollArea(this);
    // Lets the content follow the width of the viewport, so long texts wrap; with the horizontal
    // bar off there would be no way to reach anything wider.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* area = new QWidget(scroll);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    column->setSpacing(blockSpacing);
    column->addWidget(statusBlock(area));
    column->addWidget(settingsBlock(area));
    column->addWidget(watchedBlock(area));
    // Takes up the spare height, so the blocks stay at the top of a tall window.
    column->addStretch(1);
    scroll->setWidget(area);
    page->addWidget(scroll, 1);

    connect(&m_model, &AlertsModel::changed, this, &AlertsView::render);
    connect(&m_watch, &WatchService::changed, this, &AlertsView::render);
    // Comes after the three blocks are built, since it uses widgets that they create, and fills in
    // the texts and states they leave open.
    render();
}

QString AlertsView::alertSymbol(HealthSeverity severity)
{
    // Just critical is singled out here and in alertColor(); any other severity gets the triangle
    // and orange.
    return severity == HealthSeverity::critical ? QStringLiteral("exclamationmark.octagon.fill")
                                                : QStringLiteral("exclamationmark.triangle.fill");
}

QColor AlertsView::alertColor(HealthSeverity severity)
{
    return severity == HealthSeverity::critical ? SystemColor::red() : SystemColor::orange();
}

QWidget* AlertsView::statusBlock(QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new SectionTitle(L("Right now"), block));

    auto* status = new QWidget(block);
    auto* statusLayout = new QVBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    m_statusText = plainLabel(QString(), TextStyle::body, status);
    m_statusText->setWordWrap(true);
    statusLayout->addWidget(
        symbolLabel(QStringLiteral("clock"), QColor(), m_statusText, status, &m_statusSymbol));
    m_statusCard = card(status, cardPadding);
    m_statusCard->setParent(block);
    layout->addWidget(m_statusCard);

    // Stays empty here; renderAlerts() fills it. The status card above it shows while there are no
    // alerts, so the two take turns on screen.
    m_alertColumn = new QVBoxLayout;
    m_alertColumn->setSpacing(8);
    layout->addLayout(m_alertColumn);
    return block;
}

QWidget* AlertsView::settingsBlock(QWidget* parent)
{
    auto* content = new QWidget(parent);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_enabled = new QCheckBox(L("Send me a notification when something needs attention"), content);
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        // Skips a value the model already has, because setEnabled() writes the setting and, when
        // switching on, starts a check.
        if (on != m_model.enabled())
            m_model.setEnabled(on);
    });
    layout->addWidget(m_enabled);

    m_notificationsOff = new QWidget(content);
    auto* offLayout = new QHBoxLayout(m_notificationsOff);
    offLayout->setContentsMargins(0, 0, 0, 0);
    offLayout->setSpacing(10);
    offLayout->addWidget(symbolLabel(QStringLiteral("bell.slash.fill"), SystemColor::orange(),
                                     plainLabel(L("Notifications are off for Quenfold."), TextStyle::callout),
                                     m_notificationsOff));
    m_openSettings = new QPushButton(L("Open Notification Settings"), m_notificationsOff);
    m_openSettings->setFlat(true);
    m_openSettings->setCursor(Qt::PointingHandCursor);
    // Qualified because a bare font() would mean QWidget::font() in this class.
    m_openSettings->setFont(app::font(TextStyle::callout));
    // The flat button borrows the palette's link colour for its text and so reads as a link beside
    // the message.
    QPalette link = m_openSettings->palette();
    link.setColor(QPalette::ButtonText, link.color(QPalette::Link));
    m_openSettings->setPalette(link);
    connect(m_openSettings, &QPushButton::clicked, this,
            [] { openSystemSettings(QString::fromLatin1(SystemSettingsLinks::notifications)); });
    offLayout->addWidget(m_openSettings);
    offLayout->addStretch(1);
    layout->addWidget(m_notificationsOff);

    m_login = new QCheckBox(L("Open Quenfold at login"), content);
    connect(m_login, &QCheckBox::toggled, this, [this](bool on) {
        // Compared with the service's status and not with a stored flag. Any status other than
        // enabled counts as off, so if the request does not lead to enabled, the next render()
        // unticks the box.
        if (on != (m_watch.loginItemStatus() == WatchService::LoginItemStatus::enabled))
            m_watch.setOpenAtLogin(on);
    });
    layout->addWidget(m_login);

    // Read once, while the screen is built, and not refreshed by render(). The model's panel icon
    // therefore has to be set before this view is made.
    m_runningNote = secondaryText(m_model.runningNote(), TextStyle::caption, content);
    layout->addWidget(m_runningNote);
    Card* block = card(content, cardPadding);
    block->setParent(parent);
    return block;
}

QWidget* AlertsView::watchedBlock(QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new SectionTitle(L("What Quenfold watches"), block));

    auto* content = new QWidget(block);
    auto* lines = new QVBoxLayout(content);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    // These limits are display text and steer nothing: the alerts come from the model's probe. If
    // the limits used there change, the texts here have to be changed by hand.
    const struct {
        const char* text;
        const char* symbol;
    } watched[] = {
        {"Free space: a warning below 10%, an urgent one below 5%", "internaldrive"},
        {"The disk's own health reports", "heart.text.square"},
        {"Battery: below 80% of its original capacity", "battery.25"},
    };
    const QColor tint = palette().color(QPalette::WindowText);
    for (const auto& line : watched) {
        QLabel* text = plainLabel(L(line.text), TextStyle::callout);
        text->setWordWrap(true);
        lines->addWidget(symbolLabel(QString::fromLatin1(line.symbol), tint, text, content));
    }
    layout->addWidget(card(content, cardPadding));
    return block;
}

void AlertsView::render()
{
    // Disabled for the length of a check; AlertsModel::check() would ignore a click during that
    // time anyway.
    m_check->setEnabled(!m_model.isChecking());

    const bool nothing = m_model.current().isEmpty();
    m_statusCard->setVisible(nothing);
    // "Checking…" appears just until the first check ends. During a later one checkedAt() still
    // has its value, so an empty list keeps saying that all is good. The text is set even while
    // alerts hide the card, so it is ready when they clear.
    if (!m_model.checkedAt()) {
        m_statusText->setText(L("Checking…"));
        makeSecondary(m_statusText);
        m_statusSymbol->setSymbol(QStringLiteral("clock"));
        m_statusSymbol->setTint(palette().color(QPalette::PlaceholderText));
    } else {
        m_statusText->setText(L("All good: nothing needs your attention."));
        // Starts from the label's present palette, which makeSecondary() may have changed before,
        // and replaces the one role that colours the text.
        QPalette green = m_statusText->palette();
        green.setColor(QPalette::WindowText, SystemColor::green());
        m_statusText->setPalette(green);
        m_statusSymbol->setSymbol(QStringLiteral("checkmark.circle.fill"));
        m_statusSymbol->setTint(SystemColor::green());
    }
    renderAlerts();

    {
        // setChecked() emits toggled() when the state changes, which would send the model's own
        // value back to it as if the user had clicked. The braces end the blocking right after the
        // call.
        const QSignalBlocker blocker(m_enabled);
        m_enabled->setChecked(m_model.enabled());
    }
    // Only a refusal shows the row; an undecided answer does not.
    m_notificationsOff->setVisible(m_watch.notificationsAllowed() == false);
    // Where the system has no such settings page the button goes, while the message beside it can
    // still show.
    m_openSettings->setVisible(hasSystemSettingsPage(QString::fromLatin1(SystemSettingsLinks::notifications)));
    {
        const QSignalBlocker blocker(m_login);
        m_login->setChecked(m_watch.loginItemStatus() == WatchService::LoginItemStatus::enabled);
    }
}

void AlertsView::renderAlerts()
{
    // The model signals at the start and at the end of a check and after reading the ledger,
    // mostly with the same list. Returning here keeps the existing cards and their buttons in
    // place. The list is compared by value, so the cards are rebuilt when an alert compares as
    // different.
    if (m_model.current() == m_shown && m_alertCards.size() == m_shown.size())
        return;
    m_shown = m_model.current();
    // Deleting a widget also takes it out of its layout, so m_alertColumn is empty again. m_rows
    // points to parts inside these cards and has to be cleared with them.
    qDeleteAll(m_alertCards);
    m_alertCards.clear();
    m_rows.clear();
    // The block made by statusBlock(), so the alert cards become siblings of the status card.
    QWidget* owner = m_statusCard->parentWidget();
    for (const HealthAlert& alert : m_shown) {
        auto* content = new QWidget(owner);
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto* mark = new SymbolView(alertSymbol(alert.severity), symbolSize, content);
        mark->setTint(alertColor(alert.severity));
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* title = plainLabel(alert.title, TextStyle::body, content, QFont::DemiBold);
        title->setWordWrap(true);
        texts->addWidget(title);
        QLabel* body = secondaryText(alert.body, TextStyle::callout, content);
        texts->addWidget(body);
        row->addLayout(texts, 1);
        auto* open = new QPushButton(L("Open"), content);
        // Captured as text, so the click does not depend on m_shown, which may have changed by
        // then. It is the same value AlertsModel::send() gives to the notification.
        const QString section = toRaw(alert.target);
        connect(open, &QPushButton::clicked, this, [this, section] { m_app.open(section); });
        row->addWidget(open, 0, Qt::AlignTop);
        Card* alertCard = card(content, cardPadding);
        alertCard->setParent(owner);
        m_alertColumn->addWidget(alertCard);
        // One card and one row are added for each alert, which keeps both lists in step with
        // m_shown and makes the size test at the top hold.
        m_alertCards.append(alertCard);
        m_rows.append({mark, title, body, open});
    }
}

} // namespace velmora::app
