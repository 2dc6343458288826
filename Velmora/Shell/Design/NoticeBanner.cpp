/*
 * Shows a message as a row of symbol, text and optional close button on a rounded box tinted by
 * its kind. The kind selects both symbol and colour through the static functions, and paintEvent()
 * uses the same colour for the box. The layout margins and the painted box both derive from
 * outerMargins, which keeps the contents inside the box.
 */
#include "Shell/Design/NoticeBanner.h"

#include "Shell/Design/Brand.h"
#include "Shell/Design/SymbolIcon.h"
#include "Shell/Design/Typography.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace velmora {

// Specialised in the outer namespace, where the template lives. A new kind has to be added to this
// list by hand, as well as to the two switches below.
template <>
QList<app::NoticeBanner::Kind> allCases<app::NoticeBanner::Kind>()
{
    using K = app::NoticeBanner::Kind;
    return {K::success, K::warning, K::error, K::info};
}

namespace app {

namespace {

// The banner itself keeps 20 points left and right and 10 above.
constexpr QMargins outerMargins{20, 10, 20, 0};
constexpr int innerMargin = 12;

} // namespace

QString NoticeBanner::symbol(Kind kind)
{
    switch (kind) {
    case Kind::success: return QStringLiteral("checkmark.circle.fill");
    case Kind::warning: return QStringLiteral("exclamationmark.triangle.fill");
    case Kind::error: return QStringLiteral("xmark.octagon.fill");
    case Kind::info: return QStringLiteral("info.circle.fill");
    }
    // Reached just for a value outside the enum, and gives an empty name. With no default case,
    // compilers that check switches can report a kind left out.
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
    // Maximum keeps the banner from growing taller than its contents when the screen has height to
    // spare.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* row = new QHBoxLayout(this);
    // The sums are 32 left and right, 22 above and 12 below, so the contents stay 12 points inside
    // the painted box.
    row->setContentsMargins(outerMargins + QMargins(innerMargin, innerMargin, innerMargin, innerMargin));
    row->setSpacing(10);

    const int glyph = QFontMetrics(app::font(TextStyle::body)).height();
    auto* icon = new SymbolView(symbol(kind), glyph, this);
    icon->setTint(color(kind));
    row->addWidget(icon, 0, Qt::AlignTop);

    m_text = plainLabel(text, TextStyle::body, this);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // The text takes the spare width, which pushes the close button to the far edge.
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_text, 1, Qt::AlignTop);
    row->addSpacing(8);

    // Without an action no button is made and m_dismissButton stays null. The check also matters
    // for the click handler, since calling an empty std::function throws.
    if (m_dismiss) {
        m_dismissButton = new QToolButton(this);
        m_dismissButton->setAutoRaise(true);
        m_dismissButton->setIcon(SymbolIcon::icon(QStringLiteral("xmark"), palette().color(QPalette::PlaceholderText)));
        m_dismissButton->setIconSize(QSize(10, 10));
        m_dismissButton->setToolTip(L("Dismiss"));
        m_dismissButton->setAccessibleName(L("Dismiss"));
        connect(m_dismissButton, &QToolButton::clicked, this, [this] { m_dismiss(); });
        row->addWidget(m_dismissButton, 0, Qt::AlignTop);
    }
}

QString NoticeBanner::text() const
{
    return m_text->text();
}

void NoticeBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = color(m_kind);
    // The half-point inset keeps the one-point outline, which is centred on the path, inside the
    // box. A banner of 400 by 60 gives a box of 360 by 50, then a path of 359 by 49.
    const QRectF box = QRectF(rect().marginsRemoved(outerMargins)).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withOpacity(tint, 0.25), 1));
    painter.setBrush(withOpacity(tint, 0.12));
    painter.drawRoundedRect(box, 12, 12);
}

} // namespace app
} // namespace velmora
