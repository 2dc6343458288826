#pragma once

#include "Design/Feature.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace velmora::app {

// The placeholder of an empty screen: the tool's large icon, a title, a
// message and an optional row of actions, centred in the space it is given.
class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconSize = 72;
    static constexpr int maximumColumnWidth = 460;

    EmptyStateView(Feature feature, const QString& title, const QString& message, QList<QWidget*> actions = {},
                   QWidget* parent = nullptr);

    QString title() const;
    QString message() const;

private:
    QLabel* m_title;
    QLabel* m_message;
};

} // namespace velmora::app
