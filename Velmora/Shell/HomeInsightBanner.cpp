/*
 * Builds the card's widgets once in the constructor; setBanner then only swaps their texts, the
 * bar's colour and what is visible. The constructor ends by setting no banner, so the card stays
 * hidden until an insight arrives. Size hints come from the layout, so they follow the current
 * texts.
 */
#include "Shell/HomeInsightBanner.h"

#include "Design/AccentBar.h"
#include "Design/Card.h"
#include "Design/Feature.h"
#include "Design/FeatureIcon.h"
#include "Design/SeverityLook.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QLabel>

namespace velmora::app {

namespace {
constexpr int cardPadding = 16;
constexpr int rowSpacing = 14;
constexpr int textSpacing = 4;
constexpr int minimumGap = 8;
constexpr int chevronSize = 14;
} // namespace

HomeInsightBanner::HomeInsightBanner(QWidget* parent)
    : CardButton(cardPadding, parent)
{
    setCursor(Qt::PointingHandCursor);
    // Vertically the size hint is the least height, so a layout may stretch the card but not
    // squeeze its texts.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    Card* surface = card();
    auto* row = new QHBoxLayout;
    row->setSpacing(rowSpacing);
    row->addWidget(new FeatureIcon(Feature::insights, iconSize, surface), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    auto* noticed = plainLabel(L("I noticed something"), TextStyle::caption, surface, QFont::DemiBold);
    noticed->setStyleSheet(QStringLiteral("color: %1;").arg(colors(Feature::insights)[1].name()));
    texts->addWidget(noticed);
    m_title = plainLabel(QString(), TextStyle::headline, surface, QFont::DemiBold);
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    m_detail = secondaryText(QString(), TextStyle::body, surface);
    // At most two lines; a longer detail is cut at the second.
    m_detail->setMaximumHeight(m_detail->fontMetrics().lineSpacing() * detailLines);
    texts->addWidget(m_detail);
    // The stretch gives the texts all spare width, which keeps the counter and the chevron at the
    // trailing edge.
    row->addLayout(texts, 1);
    row->addSpacing(minimumGap);

    m_more = plainLabel(QString(), TextStyle::caption, surface, QFont::DemiBold);
    makeSecondary(m_more);
    row->addWidget(m_more, 0, Qt::AlignTop);
    auto* chevron = new SymbolView(QStringLiteral("chevron.right"), chevronSize, surface);
    chevron->setTint(palette().color(QPalette::PlaceholderText));
    row->addWidget(chevron, 0, Qt::AlignTop);
    contentLayout()->addLayout(row);

    // The clicks belong to the button wherever they land.
    for (QWidget* child : surface->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bar = new AccentBar(QColor(), surface);
    setBanner(std::nullopt);
}

void HomeInsightBanner::setBanner(const std::optional<InsightBanner>& banner)
{
    // Without a banner the labels keep their previous texts, which do not show while the card is
    // hidden.
    setVisible(banner.has_value());
    if (!banner)
        return;
    m_title->setText(banner->insight.title);
    m_detail->setText(banner->insight.detail);
    m_more->setText(banner->more);
    // A hidden label gives up its place in the row, so a lone insight leaves no empty column
    // before the chevron.
    m_more->setVisible(!banner->more.isEmpty());
    m_bar->setColor(SeverityLook::of(banner->insight.severity).color);
    // The card's words sit in child labels, so the button itself is given the title and detail for
    // screen readers to announce.
    setAccessibleName(banner->insight.title);
    setAccessibleDescription(banner->insight.detail);
}

QColor HomeInsightBanner::barColor() const
{
    return m_bar->color();
}

QSize HomeInsightBanner::sizeHint() const
{
    // Needs a layout already installed on the button; there is no fallback for a missing one.
    return layout()->sizeHint();
}

QSize HomeInsightBanner::minimumSizeHint() const
{
    return layout()->minimumSize();
}

} // namespace velmora::app
