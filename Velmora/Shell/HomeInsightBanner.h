#pragma once

#include "Design/CardButton.h"
#include "Shell/HomeModel.h"

#include <optional>

class QLabel;

namespace velmora::app {

class AccentBar;

// The home screen's banner for the insight that needs attention: the
// Insights icon, "I noticed something" over the insight's title and detail,
// "+N more" while the monitor holds other insights, a chevron, and a bar on
// the leading edge in the severity's colour. The whole card is one button
// (clicked() opens Insights); without an insight it is hidden and takes no
// space. Main thread.
class HomeInsightBanner : public CardButton {
    Q_OBJECT
public:
    static constexpr int iconSize = 40;
    static constexpr int detailLines = 2;

    explicit HomeInsightBanner(QWidget* parent = nullptr);

    void setBanner(const std::optional<InsightBanner>& banner);

    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }
    // "+N more"; hidden while the insight is the only one.
    QLabel* moreLabel() const { return m_more; }
    QColor barColor() const;

    // Sized by the card's content, not by a button's text.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QLabel* m_title;
    QLabel* m_detail;
    QLabel* m_more;
    AccentBar* m_bar;
};

} // namespace velmora::app
