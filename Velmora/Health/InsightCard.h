#pragma once

#include "System/Insight.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace velmora::app {

// One insight as a card: the severity's symbol and accent bar in its colour,
// the title, the detail and, when the action has one, the button that
// resolves it.
class InsightCard : public QWidget {
    Q_OBJECT
public:
    InsightCard(const Insight& insight, std::function<void(Insight::Action)> perform, QWidget* parent = nullptr);

    // The button's title for an action; empty for none.
    static QString actionTitle(Insight::Action action);

    const Insight& insight() const { return m_insight; }
    // Null when the action has no button.
    QPushButton* actionButton() const { return m_button; }

private:
    Insight m_insight;
    QPushButton* m_button = nullptr;
};

} // namespace velmora::app
