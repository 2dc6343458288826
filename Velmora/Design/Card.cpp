#include "Design/Card.h"

#include "Design/Brand.h"
#include "Design/PaintThreads.h"
#include "Design/SoftShadow.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <qdrawutil.h>

#include <cmath>

namespace velmora::app {

namespace {

constexpr double shadowOpacity = 0.06;
constexpr int shadowReach = 16; // how far past the card the shadow fades out
constexpr int shadowOffset = 2; // downwards

} // namespace

// The card's shadow: a widget of its own just below the card among the
// card's siblings, as large as the card plus the shadow's reach, painted
// from the card's known shape. A drop-shadow effect on the card would paint
// the card into a picture and blur it on every repaint of anything inside
// (most of a busy screen's drawing), and would make every effect inside the
// card paint through pictures too. The shadow is drawn again only when the
// card moves or changes size. A card larger than the blur's corners takes
// the corners and edges of a small rounded square's shadow, its middle
// stretched; a smaller one gets a shadow of its own size.
class Card::Shadow : public QWidget {
public:
    explicit Shadow(Card* card)
        : QWidget(card->parentWidget())
        , m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        follow();
        stackUnder(card);
        setVisible(!card->isHidden());
    }

    void follow()
    {
        setGeometry(m_card->geometry()
                        .translated(0, shadowOffset)
                        .adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Anything that changes inside the card repaints the shadow under it:
        // the shadow at its full size is kept, and only what changed is
        // copied, in bands (see PaintThreads).
        const qreal ratio = devicePixelRatioF();
        if (m_whole.size() != size() * ratio || m_whole.devicePixelRatio() != ratio) {
            m_whole = QPixmap(size() * ratio);
            m_whole.setDevicePixelRatio(ratio);
            m_whole.fill(Qt::transparent);
            QPainter painter(&m_whole);
            const QSize card = m_card->size();
            const int corner = int(std::ceil(cornerRadius)) + 2 * shadowReach;
            const int smallest = 2 * (corner - shadowReach) + 1;
            if (card.width() >= smallest && card.height() >= smallest)
                qDrawBorderPixmap(&painter, rect(), QMargins(corner, corner, corner, corner),
                                  shadowFor(QSize(smallest, smallest), ratio));
            else
                painter.drawPixmap(0, 0, shadowFor(card, ratio));
        }
        QRegion region = event->region();
        if (Brand::cardBackground(m_card->palette()).alpha() == 255) {
            // The card's opaque middle covers the shadow there.
            const int inset = int(std::ceil(cornerRadius + m_card->m_borderWidth)) + 1;
            region -= m_card->geometry().translated(-pos()).adjusted(inset, inset, -inset, -inset);
        }
        QPainter painter(this);
        for (const QRect& part : region)
            PaintThreads::drawInBands(painter, QPointF(0, 0), m_whole, part);
    }

private:
    // The shadow of a card of `size` points, at `ratio` pixels a point.
    const QPixmap& shadowFor(QSize size, qreal ratio)
    {
        if (size != m_size || ratio != m_ratio || m_shadow.isNull()) {
            m_shadow = roundedShadow(size, cornerRadius, withOpacity(Qt::black, shadowOpacity), shadowReach, ratio);
            m_size = size;
            m_ratio = ratio;
        }
        return m_shadow;
    }

    Card* m_card;
    QSize m_size;
    qreal m_ratio = 0;
    QPixmap m_shadow;
    QPixmap m_whole; // the shadow at the widget's size
};

Card::Card(int padding, QWidget* parent)
    : QWidget(parent)
    , m_padding(padding)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(padding, padding, padding, padding);
    placeShadow();
}

Card::~Card()
{
    delete m_shadow.data();
}

void Card::placeShadow()
{
    if (m_shadow && m_shadow->parentWidget() == parentWidget())
        return;
    delete m_shadow.data();
    if (parentWidget() != nullptr)
        m_shadow = new Shadow(this);
}

bool Card::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        placeShadow();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (m_shadow)
            m_shadow->follow();
        break;
    case QEvent::Show:
        if (m_shadow) {
            m_shadow->stackUnder(this);
            m_shadow->show();
        }
        break;
    case QEvent::Hide:
        // A card hidden with its parent leaves its shadow to the parent.
        if (m_shadow && isHidden())
            m_shadow->hide();
        break;
    // Hiding or showing the card itself, also before it was ever shown (no
    // Hide or Show event comes then): the shadow does the same, so a card
    // hidden from the start leaves no shadow of its unplaced size behind.
    case QEvent::HideToParent:
        if (m_shadow)
            m_shadow->hide();
        break;
    case QEvent::ShowToParent:
        if (m_shadow) {
            m_shadow->stackUnder(this);
            m_shadow->setVisible(true);
        }
        break;
    case QEvent::ZOrderChange:
        if (m_shadow)
            m_shadow->stackUnder(this);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = m_border.isValid() ? m_borderWidth : 1;
    const QRectF inner = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(m_border.isValid() ? m_border : Brand::cardStroke(palette()), width));
    painter.setBrush(Brand::cardBackground(palette()));
    painter.drawRoundedRect(inner, cornerRadius, cornerRadius);
}

void Card::setBorder(const QColor& color, double width)
{
    m_border = color;
    m_borderWidth = width;
    update();
}

Card* card(QWidget* content, int padding)
{
    auto* result = new Card(padding);
    result->contentLayout()->addWidget(content);
    return result;
}

} // namespace velmora::app
