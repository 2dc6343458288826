#include "Design/Card.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velmora::app;

namespace {

// The widget among `parent`'s children that draws `card`'s shadow.
QWidget* shadowOf(const QWidget& parent, const Card* card)
{
    for (QObject* child : parent.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && widget != card && widget->testAttribute(Qt::WA_TransparentForMouseEvents))
            return widget;
    }
    return nullptr;
}

int darkness(const QImage& image, QPoint at)
{
    return 255 - qGray(image.pixel(at));
}

} // namespace

// A card draws its shadow as a widget of its own under it, so nothing inside
// the card is painted through a picture of the card; the shadow keeps to the
// card wherever it goes.
TEST(Card, ItsShadowStaysUnderItFollowsItAndGoesWithIt)
{
    QWidget page;
    page.resize(600, 400);
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Qt::white);
    page.setPalette(palette);
    auto* card = new Card(16, &page);
    card->setGeometry(40, 50, 200, 120);
    page.show();
    QApplication::processEvents();

    EXPECT_EQ(card->graphicsEffect(), nullptr);
    QWidget* shadow = shadowOf(page, card);
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_EQ(shadow->geometry(), QRect(24, 36, 232, 152));
    EXPECT_LT(page.children().indexOf(shadow), page.children().indexOf(card)) << "the shadow lies under the card";

    // Drawn: darker just below the card than far from it, and nothing past its reach.
    const QImage drawn = page.grab().toImage();
    EXPECT_GT(darkness(drawn, QPoint(140, 174)), darkness(drawn, QPoint(500, 350)));
    EXPECT_EQ(darkness(drawn, QPoint(140, 200)), darkness(drawn, QPoint(500, 350)));

    card->setGeometry(100, 20, 300, 80);
    EXPECT_EQ(shadow->geometry(), QRect(84, 6, 332, 112));
    card->hide();
    EXPECT_FALSE(shadow->isVisible());
    card->show();
    EXPECT_TRUE(shadow->isVisible());
    card->raise();
    EXPECT_EQ(page.children().indexOf(shadow) + 1, page.children().indexOf(card));

    // A card too small for the stretched corners gets a shadow of its own size.
    auto* small = new Card(4, &page);
    small->setGeometry(400, 300, 40, 30);
    small->show();
    QApplication::processEvents();
    const QImage smallDrawn = page.grab().toImage();
    EXPECT_GT(darkness(smallDrawn, QPoint(420, 332)), darkness(smallDrawn, QPoint(500, 200)));

    QWidget other;
    card->setParent(&other);
    EXPECT_EQ(shadowOf(other, card) != nullptr, true);
    const QPointer<QWidget> moved = shadowOf(other, card);
    EXPECT_FALSE(page.children().contains(shadow)) << "the old shadow went with the move";
    delete card;
    EXPECT_TRUE(moved.isNull());
}

// A card put into a page that is not shown yet and hidden before the page
// shows (an error card with no error) leaves no shadow of its unplaced size
// on the page; shown later, its shadow comes with it.
TEST(Card, HiddenBeforeItsPageShowsLeavesNoShadow)
{
    QWidget page;
    page.resize(400, 300);
    auto* column = new QVBoxLayout(&page);
    Card* card = velmora::app::card(new QWidget, 16);
    column->addWidget(card);
    card->setVisible(false);
    page.show();
    QApplication::processEvents();
    QWidget* shadow = shadowOf(page, card);
    ASSERT_NE(shadow, nullptr);
    EXPECT_FALSE(shadow->isVisible());
    card->setVisible(true);
    QApplication::processEvents();
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_EQ(shadow->geometry().center(), card->geometry().translated(0, 2).center());
}
