#pragma once

#include "Design/Card.h"

class QLabel;

namespace velmora::app {

// A statistics panel: the card look (margin 16) around its content, under an
// optional heading: a small bar in the page accent and the title in capitals.
class Panel : public Card {
    Q_OBJECT
public:
    explicit Panel(const QString& title = {}, QWidget* parent = nullptr);

    // The heading as shown ("USAGE HISTORY"); empty without a title.
    QString heading() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title = nullptr;
};

} // namespace velmora::app
