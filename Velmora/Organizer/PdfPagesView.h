#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSizeF>

#include <vector>

namespace velmora::app {

// The pages of a PDF, one under the other, each as wide as the view. It draws
// nothing itself: it asks for the pictures of the pages that come into view
// (pagesWanted) and paints what it is given, a blank sheet until then. A page
// whose size is not known yet is laid out as large as the last known one and
// takes its real size when its picture arrives, so a document of any length
// is laid out at once without measuring every page. Only the pictures near
// the view are kept. Main thread.
class PdfPagesView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PdfPagesView(QWidget* parent = nullptr);

    // Starts over with `pageCount` pages, the first of which have `sizes`
    // (in points; unusable ones count as unknown).
    void setPages(int pageCount, const QList<QSizeF>& sizes);
    // Drops every page.
    void clear();
    // The picture of page `index`, drawn for a page of `pointSize`.
    void setPage(int index, QSizeF pointSize, const QImage& image);

    int pageCount() const { return int(m_ratios.size()); }
    bool hasPicture(int index) const { return m_pictures.contains(index); }
    // The pages at least partly in view, top to bottom.
    QList<int> pagesInView() const;
    // The width in device pixels the pages are drawn at.
    int pixelWidth() const;

signals:
    // Pages in view without a picture of pixelWidth(), the topmost first.
    void pagesWanted(const QList<int>& pages, int pixelWidth);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int pageWidth() const;
    // Recomputes the page tops for the current width and the scroll range.
    void layoutPages();
    qint64 scrollOffset() const;
    void askForMissing();
    void dropFarPictures();

    // Height over width of every page; 0 where unknown.
    std::vector<double> m_ratios;
    // The ratio assumed for pages not measured yet.
    double m_assumedRatio = 0;
    // Top of every page in pixels at the current width, and the total height.
    std::vector<qint64> m_tops;
    qint64 m_height = 0;
    // Pixels per scroll-bar step, above 1 when the document is taller than
    // the scroll bar can count.
    qint64 m_step = 1;
    struct Picture {
        QImage image;
        QSizeF pointSize;
    };
    QHash<int, Picture> m_pictures;
};

} // namespace velmora::app
