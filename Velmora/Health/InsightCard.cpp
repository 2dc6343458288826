/*
 * Lays out one insight as a card, entirely in the constructor: symbol, title and detail, then a
 * button if the action has a title. The card has no way to change its insight, so a new insight
 * needs a new card. A click only passes the insight's action to the callback it was given, and the
 * owner decides what happens.
 */
#include "Health/InsightCard.h"

#include "Design/AccentBar.h"
#include "Design/Card.h"
#include "Design/SeverityLook.h"
#include "Design/SymbolIcon.h"
#include "Design/SystemSettings.h"
#include "Design/Typography.h"
#include "Platform/SystemSettingsLinks.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace velmora::app {

namespace {

constexpr int cardPadding = 16;

} // namespace

QString InsightCard::actionTitle(Insight::Action action)
{
    switch (action) {
    case Insight::Action::freeUpSpace: return L("Free Up Space");
    case Insight::Action::diskHealth: return L("Open Disk Health");
    case Insight::Action::network: return L("Diagnose My Internet");
    case Insight::Action::loginItems:
        // The wording follows what the link opens on this desktop: a settings program or, failing
        // that, the autostart folder.
        return opensSettingsProgram(QString::fromLatin1(SystemSettingsLinks::loginItems)) ? L("Open Login Items settings")
                                                                                          : L("Open autostart folder");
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
    // The title decides whether there is a button, so an action with an empty title leaves
    // `m_button` null.
    if (!action.isEmpty()) {
        m_button = new QPushButton(action, content);
        m_button->setFlat(true);
        m_button->setCursor(Qt::PointingHandCursor);
        // A link-style button: accent text, no chrome.
        m_button->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; padding: 0; "
                                               "text-align: left; }"));
        // The callback is moved and the action copied into the connection, because the
        // constructor's arguments may be gone by the time of a click. The callback must not be
        // empty, since it is called without a test.
        connect(m_button, &QPushButton::clicked, this,
                [perform = std::move(perform), act = insight.action] { perform(act); });
        column->addWidget(m_button, 0, Qt::AlignLeft);
    }
    row->addLayout(column, 1);
    outer->addWidget(card(content, cardPadding));
    // No pointer is kept and the bar joins none of the layouts here; it is handed this card to
    // attach to.
    new AccentBar(SeverityLook::of(insight.severity).color, this);
}

} // namespace velmora::app
