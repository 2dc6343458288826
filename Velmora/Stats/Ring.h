#pragma once

#include "Design/PaintThreads.h"

#include <QColor>
#include <QList>
#include <QWidget>

namespace velmora::app {

// A ring gauge: coloured segments (fractions 0 to 1) along an open arc of
// `span` of a full turn, with a centre text and a caption.
class Ring : public QWidget {
    Q_OBJECT
public:
    // The ring at the head of a statistics page: size, share of the circle
    // drawn and line width.
    static constexpr int pageSize = 116;
    static constexpr double pageSpan = 0.75;
    static constexpr double pageLine = 12;

    struct Segment {
        double fraction = 0;
        QColor color;
    };
    Ring(int size, double span, double lineWidth, QWidget* parent = nullptr);
    void setSegments(const QList<Segment>& segments);
    void setTexts(const QString& centre, const QString& caption);
    QString centreText() const { return m_centre; }
    QString caption() const { return m_caption; }
    const QList<Segment>& segments() const { return m_segments; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
    double m_span;
    double m_lineWidth;
    QList<Segment> m_segments;
    PaintThreads::KeptFill m_track;
    QString m_centre;
    QString m_caption;
};

} // namespace velmora::app
