#pragma once

#include <QWidget>

class QLabel;

namespace velmora::app {

// The placeholder of an empty list: a large symbol, a title and a
// description, centred in the space it is given.
class ContentUnavailableView : public QWidget {
    Q_OBJECT
public:
    static constexpr int symbolSize = 40;
    static constexpr int maximumTextWidth = 420;

    ContentUnavailableView(const QString& title, const QString& symbol, const QString& description,
                           QWidget* parent = nullptr);

    QString title() const;
    QString description() const;

private:
    QLabel* m_title;
    QLabel* m_description;
};

} // namespace velmora::app
