/*
 * Shows the latest network snapshot: value cards for Wi-Fi and router on top, the list of
 * interfaces below, or a spinner while there is no snapshot. The frame is built once; each
 * snapshotChanged runs refresh, which throws the cards away, builds new ones from valueCard and
 * info, and hands the interfaces to the list model.
 */
#include "Network/ConnectionsTab.h"

#include "Design/Card.h"
#include "Design/SectionTitle.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Network/InterfaceListModel.h"
#include "Network/InterfaceRowDelegate.h"
#include "Network/NetworkModel.h"
#include "Network/NetworkTexts.h"
#include "Network/RowList.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>

namespace velmora::app {

namespace {

constexpr int cardSpacing = 8;

// A card with a heading (symbol and text) over a row of values.
Card* valueCard(const QString& symbol, const QString& heading, const QList<QWidget*>& values, QWidget* parent)
{
    auto* card = new Card(ConnectionsTab::cardPadding, parent);
    card->contentLayout()->setSpacing(cardSpacing);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    const QFont headlineFont = font(TextStyle::headline);
    // The symbol is sized by the height of the headline font, so it grows and shrinks with the
    // heading.
    title->addWidget(new SymbolView(symbol, QFontMetrics(headlineFont).height(), card));
    title->addWidget(plainLabel(heading, TextStyle::headline, card), 1);
    card->contentLayout()->addLayout(title);
    auto* row = new QHBoxLayout;
    row->setSpacing(ConnectionsTab::valueSpacing);
    for (QWidget* value : values) {
        // The values arrive without a parent; from here on the card owns them and deletes them
        // with itself.
        value->setParent(card);
        row->addWidget(value, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, so that the values stay together at the left.
    row->addStretch(1);
    card->contentLayout()->addLayout(row);
    return card;
}

} // namespace

// Makes a small column of a caption above its value. An invalid colour, such as QColor(), leaves
// the value in the palette's normal text colour.
QWidget* ConnectionsTab::info(const QString& title, const QString& value, const QColor& color, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel* titleLabel = plainLabel(title, TextStyle::caption, box);
    makeSecondary(titleLabel);
    column->addWidget(titleLabel);
    QLabel* valueLabel = plainLabel(value, TextStyle::callout, box, QFont::DemiBold);
    // Both labels in the box are QLabels; the object name tells the value from the title.
    valueLabel->setObjectName(QStringLiteral("value"));
    valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (color.isValid()) {
        // A changed copy of the label's palette is set back, so only this label gets the colour;
        // WindowText is the role a QLabel draws its text with.
        QPalette palette = valueLabel->palette();
        palette.setColor(QPalette::WindowText, color);
        valueLabel->setPalette(palette);
    }
    column->addWidget(valueLabel);
    return box;
}

ConnectionsTab::ConnectionsTab(NetworkModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    auto* content = new QWidget(m_stack);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // A layout of its own holds the cards, so refresh can replace them without disturbing the
    // title and list below.
    m_cardSlot = new QVBoxLayout;
    m_cardSlot->setSpacing(16);
    column->addLayout(m_cardSlot);
    column->addWidget(new SectionTitle(L("Network interfaces"), content));
    auto* listCard = new Card(0, content);
    m_interfaces = new InterfaceListModel(this);
    m_list = new RowList(listCard);
    // The list is the parent because setItemDelegate does not take ownership.
    m_list->setItemDelegate(new InterfaceRowDelegate(m_list));
    m_list->setModel(m_interfaces);
    listCard->contentLayout()->addWidget(m_list);
    column->addWidget(listCard);
    column->addWidget(secondaryText(L("Traffic totals are counted since the Mac was last started."), TextStyle::caption,
                                    content));
    column->addStretch(1);
    // The order of the two pages matters: the content becomes index 0 and the waiting page index
    // 1, and both refresh and isWaiting rely on these numbers.
    m_stack->addWidget(content);

    auto* waiting = new QWidget(m_stack);
    auto* waitingLayout = new QVBoxLayout(waiting);
    auto* spinner = new QProgressBar(waiting);
    // An empty range makes the progress bar a busy indicator without an end.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(60, 6);
    waitingLayout->addWidget(spinner, 0, Qt::AlignHCenter | Qt::AlignTop);
    waitingLayout->addStretch(1);
    m_stack->addWidget(waiting);

    connect(&m_model, &NetworkModel::snapshotChanged, this, &ConnectionsTab::refresh);
    // A snapshot may have been taken before this tab was made, so the present state is shown
    // without waiting for the signal.
    refresh();
}

bool ConnectionsTab::isWaiting() const
{
    return m_stack->currentIndex() == 1;
}

// Rebuilds the cards from scratch because their number and values vary with the snapshot: the
// Wi-Fi card comes and goes, and so does its band.
void ConnectionsTab::refresh()
{
    const std::optional<NetworkSnapshot>& snapshot = m_model.snapshot();
    m_stack->setCurrentIndex(snapshot ? 0 : 1);
    // Deleting a widget also takes it out of its layout, so the slot is empty before new cards are
    // added. The pointers are set to null afterwards, as a run without Wi-Fi or without a snapshot
    // makes no replacement and the next run deletes them again.
    delete m_wifi;
    delete m_router;
    m_wifi = nullptr;
    m_router = nullptr;
    if (!snapshot) {
        // Rows of an earlier snapshot are dropped too, so none are left behind the waiting page.
        m_interfaces->setInterfaces({});
        return;
    }
    if (const auto& wifi = snapshot->wifi) {
        QList<QWidget*> values{
            info(L("Signal"), NetworkTexts::signal(*wifi), NetworkTexts::qualityColor(wifi->quality()), nullptr),
            info(L("Link speed"), NetworkTexts::linkSpeed(*wifi), QColor(), nullptr)};
        // The band is optional; when it is not known the card has two values instead of three.
        if (const auto band = NetworkTexts::band(*wifi))
            values.append(info(L("Band"), *band, QColor(), nullptr));
        m_wifi = valueCard(QStringLiteral("wifi"), L("Wi-Fi"), values, this);
        // Added before the router card, which keeps Wi-Fi on top whenever it is there. Adding it
        // also moves the card from this tab to the content widget that the layout belongs to.
        m_cardSlot->addWidget(m_wifi);
    }
    // Made for every snapshot, with or without Wi-Fi; when there is no gateway the text for a
    // missing value takes its place.
    m_router = valueCard(QStringLiteral("point.3.connected.trianglepath.dotted"), L("Router & DNS"),
                         {info(L("Router"), snapshot->gateway.value_or(QString::fromUtf8(NetworkTexts::missing)),
                               QColor(), nullptr),
                          info(L("DNS servers"), NetworkTexts::dnsServers(snapshot->dnsServers), QColor(), nullptr)},
                         this);
    m_cardSlot->addWidget(m_router);
    m_interfaces->setInterfaces(snapshot->interfaces);
}

} // namespace velmora::app
