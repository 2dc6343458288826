#pragma once

#include "System/Insight.h"

#include <QAbstractButton>

class QLabel;

namespace velmora::app {

class SymbolView;

// The widget's line for the insight that needs attention: the severity's
// symbol and the insight's title, both in the severity's colour, in
// semibold caption type on at most two lines across the panel. The whole
// line is one borderless button; the panel decides what a click opens.
class WidgetInsightLine : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int maximumLines = 2;

    explicit WidgetInsightLine(QWidget* parent = nullptr);

    void setInsight(const Insight& insight);
    const Insight& insight() const { return m_insight; }
    // The symbol and colour shown, taken from the severity.
    QString symbol() const;
    QColor color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Insight m_insight;
    SymbolView* m_symbol;
    QLabel* m_title;
};

} // namespace velmora::app
