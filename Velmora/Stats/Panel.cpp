/*
 * Adds an optional heading to a card: the constructor lays out the title and paintEvent draws the
 * bar beside it. m_title stays null without a title, and both heading and paintEvent test for
 * that.
 */
#include "Stats/Panel.h"

#include "Design/Typography.h"
#include "Stats/StatsModule.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmora::app {

namespace {
constexpr int panelPadding = 16;
constexpr int panelSpacing = 12;
constexpr double barWidth = 3;
constexpr double barHeight = 12;
constexpr int barGap = 7;
constexpr double titleTracking = 0.8;
} // namespace

Panel::Panel(const QString& title, QWidget* parent) : Card(panelPadding, parent)
{
    contentLayout()->setSpacing(panelSpacing);
    if (title.isEmpty())
        return;
    auto* row = new QHBoxLayout;
    // Keeps 3 + 7 = 10 free on the left, where paintEvent draws the bar.
    row->setContentsMargins(int(barWidth) + barGap, 0, 0, 0);
    QFont font = app::font(TextStyle::caption, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, titleTracking);
    font.setCapitalization(QFont::AllUppercase);
    m_title = secondaryText(title, TextStyle::caption, this);
    m_title->setFont(font);
    m_title->setWordWrap(false);
    row->addWidget(m_title, 1);
    contentLayout()->addLayout(row);
}

QString Panel::heading() const
{
    // The font's capitalization changes only the drawing, not text(), so the capitals are made
    // again here.
    return m_title ? m_title->text().toUpper() : QString();
}

void Panel::paintEvent(QPaintEvent* event)
{
    // The card is painted first so that the bar lies on top of it.
    Card::paintEvent(event);
    if (!m_title)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect title = m_title->geometry();
    // QRect::center gives a whole pixel, and 0.5 moves to its middle: centre 30 puts the bar from
    // 24.5 to 36.5.
    const QRectF bar(title.left() - barGap - barWidth, title.center().y() - barHeight / 2 + 0.5, barWidth, barHeight);
    QPainterPath path;
    path.addRoundedRect(bar, barWidth / 2, barWidth / 2);
    painter.fillPath(path, statsAccent(this));
}

} // namespace velmora::app
