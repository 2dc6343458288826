/*
 * Lays out a tinted, rounded message and keeps its height in step with its wrapped text. The
 * layout's margins hold both the outer inset and the padding inside the box, while painting takes
 * off only the outer inset, so the two must agree on it. A change of the text's width makes
 * resizeEvent ask the parent layout for new sizes, and the size hints then answer through atWidth
 * with the height at that width.
 */
#include "Design/NoticeBanner.h"

#include "Design/Brand.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <QToolButton>

namespace velmora {

// Written by hand: a new kind has to be added here as well as to the two switches below.
template <>
QList<app::NoticeBanner::Kind> allCases<app::NoticeBanner::Kind>()
{
    using K = app::NoticeBanner::Kind;
    return {K::success, K::warning, K::error, K::info};
}

namespace app {

namespace {

// The banner itself keeps 20 points left and right and 10 above.
constexpr QMargins insetMargins{20, 10, 20, 0};
constexpr int innerMargin = 12;
constexpr QMargins innerMargins{innerMargin, innerMargin, innerMargin, innerMargin};

} // namespace

QString NoticeBanner::symbol(Kind kind)
{
    switch (kind) {
    case Kind::success: return QStringLiteral("checkmark.circle.fill");
    case Kind::warning: return QStringLiteral("exclamationmark.triangle.fill");
    case Kind::error: return QStringLiteral("xmark.octagon.fill");
    case Kind::info: return QStringLiteral("info.circle.fill");
    }
    return {};
}

QColor NoticeBanner::color(Kind kind)
{
    switch (kind) {
    case Kind::success: return SystemColor::green();
    case Kind::warning: return SystemColor::orange();
    case Kind::error: return SystemColor::red();
    case Kind::info: return SystemColor::blue();
    }
    return {};
}

NoticeBanner::NoticeBanner(Kind kind, const QString& text, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_dismiss(std::move(dismiss))
{
    // Maximum makes the hinted height the upper limit, so a column with room to spare does not
    // stretch the box.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* row = new QHBoxLayout(this);
    // With the inset this is 32 left and right, 22 above and 12 below; it matches m_inset, which
    // starts true.
    row->setContentsMargins(insetMargins + innerMargins);
    row->setSpacing(10);

    const int glyph = QFontMetrics(app::font(TextStyle::body)).height();
    auto* icon = new SymbolView(symbol(kind), glyph, this);
    icon->setTint(color(kind));
    row->addWidget(icon, 0, Qt::AlignTop);
    m_icon = icon;

    m_text = plainLabel(text, TextStyle::body, this);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_text, 1, Qt::AlignTop);
    row->addSpacing(8);

    if (m_dismiss) {
        m_dismissButton = new QToolButton(this);
        m_dismissButton->setAutoRaise(true);
        m_dismissButton->setIcon(SymbolIcon::icon(QStringLiteral("xmark"), palette().color(QPalette::PlaceholderText)));
        m_dismissButton->setIconSize(QSize(10, 10));
        m_dismissButton->setToolTip(L("Dismiss"));
        m_dismissButton->setAccessibleName(L("Dismiss"));
        // The action runs inside the button's own click signal, so it must not delete the banner
        // at once; deleteLater is the way.
        connect(m_dismissButton, &QToolButton::clicked, this, [this] { m_dismiss(); });
        row->addWidget(m_dismissButton, 0, Qt::AlignTop);
    }
}

QString NoticeBanner::text() const
{
    return m_text->text();
}

void NoticeBanner::setInset(bool inset)
{
    m_inset = inset;
    layout()->setContentsMargins(outerMargins() + innerMargins);
    updateGeometry();
    update();
}

QMargins NoticeBanner::outerMargins() const
{
    return m_inset ? insetMargins : QMargins();
}

QSize NoticeBanner::sizeHint() const
{
    return atWidth(QWidget::sizeHint());
}

QSize NoticeBanner::minimumSizeHint() const
{
    return atWidth(QWidget::minimumSizeHint());
}

QSize NoticeBanner::atWidth(QSize hint) const
{
    // The row lays its text out at the width it was given; before the first
    // layout there is none yet.
    const int textHeight = m_text->width() > 0 ? m_text->heightForWidth(m_text->width()) : -1;
    if (textHeight < 0)
        return hint;
    // The tallest of text, symbol and close button sets the height: a text 40 tall in an inset
    // banner gives 22 + 40 + 12 = 74 when neither of the others is taller.
    int content = std::max(textHeight, m_icon->sizeHint().height());
    if (m_dismissButton)
        content = std::max(content, m_dismissButton->sizeHint().height());
    const QMargins margins = layout()->contentsMargins();
    return {hint.width(), margins.top() + content + margins.bottom()};
}

void NoticeBanner::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The height follows the width of the text: the layout asks again.
    if (m_text->width() != m_laidOutWidth) {
        // Remembering the width ends the round: a resize that changes only the height finds the
        // same text width and asks for nothing more.
        m_laidOutWidth = m_text->width();
        updateGeometry();
    }
}

void NoticeBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = color(m_kind);
    // Half a point in on each side keeps the 1 wide outline, centred on the box's edge, wholly
    // inside the widget.
    const QRectF box = QRectF(rect().marginsRemoved(outerMargins())).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withOpacity(tint, 0.25), 1));
    painter.setBrush(withOpacity(tint, 0.12));
    painter.drawRoundedRect(box, 12, 12);
}

} // namespace app
} // namespace velmora
