/*
 * Builds the shared pieces of a clean-up page: a banner column, a row of tiles, a selection label,
 * a red button and the footer that lines up buttons and label. The free functions keep no state,
 * and their callers place what they return. Only the banner column lives on, showing or hiding
 * itself with each new pair of notices.
 */
#include "Design/CleanupPage.h"

#include "Design/Brand.h"
#include "Design/StatTile.h"
#include "Design/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app::CleanupPage {

namespace {

constexpr int bannerSideMargin = 20;
constexpr int bannerSpacing = 6;
constexpr int destructiveButtonHeight = 32;

// Called from the constructor's initializer list, so the column has its layout before the banner
// pair is built on it.
QVBoxLayout* bannerLayout(QWidget* column, int topMargin)
{
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(bannerSideMargin, topMargin, bannerSideMargin, 0);
    layout->setSpacing(bannerSpacing);
    return layout;
}

} // namespace

BannerColumn::BannerColumn(int topMargin, QWidget* parent)
    : QWidget(parent), m_banners(bannerLayout(this, topMargin))
{
}

void BannerColumn::showNotices(const std::optional<QString>& message, std::function<void()> dismissMessage,
                               const std::optional<QString>& error, std::function<void()> dismissError)
{
    m_banners.show(message, std::move(dismissMessage), error, std::move(dismissError));
    // Must follow the update above, since it asks whether a banner is left; a hidden column also
    // gives up its top margin in the page's layout.
    setVisible(!m_banners.isEmpty());
}

QHBoxLayout* tileRow(const QList<StatTile*>& tiles, int spacing, const QMargins& margins)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(margins);
    row->setSpacing(spacing);
    // The equal stretch factor shares the row's width evenly among the tiles.
    for (StatTile* tile : tiles)
        row->addWidget(tile, 1);
    return row;
}

QLabel* selectionLabel(QWidget* parent)
{
    QLabel* label = secondaryText(QString(), TextStyle::body, parent);
    label->setWordWrap(false);
    return label;
}

QPushButton* destructiveButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // Changing a copy of the button's own palette leaves its other colour roles as they were.
    QPalette destructive = button->palette();
    destructive.setColor(QPalette::Button, SystemColor::red());
    destructive.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(destructive);
    button->setMinimumHeight(destructiveButtonHeight);
    return button;
}

void fillFooter(QBoxLayout* footer, const QList<QPushButton*>& leading, QLabel* selection, QPushButton* action)
{
    for (QPushButton* button : leading)
        footer->addWidget(button);
    // The stretch takes the spare width, which pushes the summary and the action to the far end.
    footer->addStretch(1);
    footer->addWidget(selection);
    footer->addWidget(action);
}

} // namespace velmora::app::CleanupPage
