#include "Health/InsightCard.h"

#include "Design/Card.h"
#include "Design/SeverityLook.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace velmora::app {

namespace {

constexpr int cardPadding = 16;
constexpr int barWidth = 4;
constexpr int barInset = 12;

// The accent bar over the card's leading edge.
class AccentBar : public QWidget {
public:
    AccentBar(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    QColor m_color;
};

} // namespace

QString InsightCard::actionTitle(Insight::Action action)
{
    switch (action) {
    case Insight::Action::freeUpSpace: return L("Free Up Space");
    case Insight::Action::diskHealth: return L("Open Disk Health");
    case Insight::Action::network: return L("Diagnose My Internet");
    case Insight::Action::loginItems: return L("Open Login Items settings");
    case Insight::Action::none: return {};
    }
    return {};
}

InsightCard::InsightCard(const Insight& insight, std::function<void(Insight::Action)> perform, QWidget* parent)
    : QWidget(parent)
    , m_insight(insight)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(this);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* mark = new SymbolView(SeverityLook::of(insight.severity).symbol, 22, content);
    mark->setTint(SeverityLook::of(insight.severity).color);
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(plainLabel(insight.title, TextStyle::headline, content, QFont::DemiBold));
    column->addWidget(secondaryText(insight.detail, TextStyle::body, content));
    const QString action = actionTitle(insight.action);
    if (!action.isEmpty()) {
        m_button = new QPushButton(action, content);
        m_button->setFlat(true);
        m_button->setCursor(Qt::PointingHandCursor);
        // A link-style button: accent text, no chrome.
        m_button->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; padding: 0; "
                                               "text-align: left; }"));
        connect(m_button, &QPushButton::clicked, this,
                [perform = std::move(perform), act = insight.action] { perform(act); });
        column->addWidget(m_button, 0, Qt::AlignLeft);
    }
    row->addLayout(column, 1);
    outer->addWidget(card(content, cardPadding));
    m_accent = new AccentBar(SeverityLook::of(insight.severity).color, this);
    m_accent->raise();
}

void InsightCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_accent->setGeometry(0, barInset, barWidth, std::max(0, height() - 2 * barInset));
}

} // namespace velmora::app
