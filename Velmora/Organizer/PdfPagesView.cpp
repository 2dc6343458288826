/*
 * Lays out the pages of a PDF in one column of 64-bit pixel positions, paints the pictures handed
 * in and asks for those it lacks. setPages, a resize, a scroll and each setPage end in
 * askForMissing, which emits pagesWanted for the pages in view; the answer comes back through
 * setPage, so the exchange goes on until those pages have wide enough pictures. Layout, painting,
 * requests and dropping all rest on pagesInView, which reads m_tops, m_ratios, m_step and the
 * scroll bar together. After m_ratios changes, layoutPages has to run before positions count
 * again.
 */
#include "Organizer/PdfPagesView.h"

#include "Organizer/PdfRenderProtocol.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::app {

namespace {

constexpr int margin = 8;
constexpr int spacing = 8;
// A4, for a document none of whose pages has been measured yet.
constexpr double defaultRatio = 297.0 / 210.0;
// Pictures kept beyond the pages in view, above and below.
constexpr int keptAround = 2;
// Half the int range leaves room for the scroll bar to add a page step to its value without
// overflow.
constexpr qint64 scrollRangeLimit = std::numeric_limits<int>::max() / 2;

double ratioOf(QSizeF size)
{
    return PdfRenderProtocol::usableSize(size) ? size.height() / size.width() : 0;
}

// The width the helper draws a page of `pointSize` at when asked for `width`.
int drawnWidth(QSizeF pointSize, int width)
{
    const QSize pixels = PdfRenderProtocol::pixelSize(pointSize, width);
    return pixels.isEmpty() ? width : pixels.width();
}

} // namespace

PdfPagesView::PdfPagesView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
}

void PdfPagesView::setPages(int pageCount, const QList<QSizeF>& sizes)
{
    m_pictures.clear();
    // Nothing of the previous document anchors the new one.
    m_tops.clear();
    m_ratios.assign(size_t(std::max(pageCount, 0)), 0.0);
    m_assumedRatio = defaultRatio;
    // Surplus sizes are ignored, and the last usable one sets the assumed ratio: with ratios 1.4,
    // 0 and 1.5, page 1 and all pages past the list are laid out at 1.5.
    for (qsizetype i = 0; i < sizes.size() && i < qsizetype(m_ratios.size()); ++i) {
        m_ratios[size_t(i)] = ratioOf(sizes[i]);
        if (m_ratios[size_t(i)] > 0)
            m_assumedRatio = m_ratios[size_t(i)];
    }
    // If this moves the bar, scrollContentsBy runs at once; m_tops is still empty then, so no page
    // is asked for from a half-built state.
    verticalScrollBar()->setValue(0);
    layoutPages();
    viewport()->update();
    askForMissing();
}

void PdfPagesView::clear()
{
    setPages(0, {});
}

void PdfPagesView::setPage(int index, QSizeF pointSize, const QImage& image)
{
    if (index < 0 || index >= pageCount())
        return;
    const double ratio = ratioOf(pointSize);
    // An unusable size leaves the earlier ratio in place, and an unchanged one spares the layout.
    if (ratio > 0 && ratio != m_ratios[size_t(index)]) {
        m_ratios[size_t(index)] = ratio;
        layoutPages();
    }
    m_pictures.insert(index, Picture {image, pointSize});
    // This may drop the picture just stored, if its page has been scrolled far away meanwhile.
    dropFarPictures();
    viewport()->update();
    askForMissing();
}

int PdfPagesView::pageWidth() const
{
    return std::max(1, viewport()->width() - 2 * margin);
}

int PdfPagesView::pixelWidth() const
{
    return std::clamp(int(std::lround(pageWidth() * devicePixelRatioF())), 1, PdfRenderProtocol::pageWidthLimit);
}

qint64 PdfPagesView::scrollOffset() const
{
    return qint64(verticalScrollBar()->value()) * m_step;
}

void PdfPagesView::layoutPages()
{
    // The page at the top of the view stays there while pages above it
    // change their height.
    const QList<int> before = pagesInView();
    const int anchor = before.isEmpty() ? -1 : before.first();
    // Negative when the view starts in the margin or gap above the anchor: at offset 0 with a top
    // of 8 it is -8, which leads back to 0 below.
    const qint64 intoAnchor = anchor >= 0 && size_t(anchor) < m_tops.size() ? scrollOffset() - m_tops[size_t(anchor)] : 0;

    const double width = pageWidth();
    m_tops.resize(m_ratios.size());
    qint64 top = margin;
    for (size_t i = 0; i < m_ratios.size(); ++i) {
        m_tops[i] = top;
        const double ratio = m_ratios[i] > 0 ? m_ratios[i] : m_assumedRatio;
        top += std::max<qint64>(1, std::llround(width * ratio)) + spacing;
    }
    m_height = m_ratios.empty() ? 0 : top - spacing + margin;
    const qint64 scrollable = std::max<qint64>(0, m_height - viewport()->height());
    // Division rounded up, so the range stays within the limit: 3,000,000,000 scrollable pixels
    // give a step of 3 and a range of 1,000,000,000.
    m_step = std::max<qint64>(1, (scrollable + scrollRangeLimit - 1) / scrollRangeLimit);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, int(scrollable / m_step));
    bar->setPageStep(int(std::max<qint64>(1, viewport()->height() / m_step)));
    bar->setSingleStep(int(std::max<qint64>(1, 40 / m_step)));
    if (anchor >= 0 && size_t(anchor) < m_tops.size())
        bar->setValue(int((m_tops[size_t(anchor)] + intoAnchor) / m_step));
}

QList<int> PdfPagesView::pagesInView() const
{
    QList<int> pages;
    if (m_tops.empty() || m_tops.size() != m_ratios.size())
        return pages;
    const qint64 top = scrollOffset();
    const qint64 bottom = top + viewport()->height();
    // Finds the first page starting below the view's top edge; the one before it may still reach
    // into view.
    auto first = std::upper_bound(m_tops.begin(), m_tops.end(), top);
    if (first != m_tops.begin())
        --first;
    const double width = pageWidth();
    for (auto it = first; it != m_tops.end() && *it < bottom; ++it) {
        const size_t index = size_t(it - m_tops.begin());
        const double ratio = m_ratios[index] > 0 ? m_ratios[index] : m_assumedRatio;
        if (*it + std::llround(width * ratio) > top)
            pages.append(int(index));
    }
    return pages;
}

void PdfPagesView::askForMissing()
{
    QList<int> missing;
    const int width = pixelWidth();
    for (const int page : pagesInView()) {
        const auto found = m_pictures.constFind(page);
        // Compared with the width the helper really draws, since a page it draws narrower than
        // asked would otherwise be requested forever.
        if (found == m_pictures.constEnd() || found->image.width() < drawnWidth(found->pointSize, width))
            missing.append(page);
    }
    if (!missing.isEmpty())
        emit pagesWanted(missing, width);
}

void PdfPagesView::dropFarPictures()
{
    const QList<int> inView = pagesInView();
    if (inView.isEmpty()) {
        m_pictures.clear();
        return;
    }
    // With pages 5 and 6 in view, pictures 3 to 8 stay.
    const int first = inView.first() - keptAround;
    const int last = inView.last() + keptAround;
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        if (it.key() < first || it.key() > last)
            it = m_pictures.erase(it);
        else
            ++it;
    }
}

void PdfPagesView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Mid));
    const qint64 offset = scrollOffset();
    const int width = pageWidth();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const int page : pagesInView()) {
        const double ratio = m_ratios[size_t(page)] > 0 ? m_ratios[size_t(page)] : m_assumedRatio;
        // The offset is subtracted in 64 bits first; a page top alone may not fit an int.
        const QRect sheet(margin, int(m_tops[size_t(page)] - offset), width,
                          int(std::max<qint64>(1, std::llround(width * ratio))));
        painter.fillRect(sheet, Qt::white);
        const auto picture = m_pictures.constFind(page);
        if (picture != m_pictures.constEnd())
            painter.drawImage(sheet, picture->image);
    }
}

void PdfPagesView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutPages();
    askForMissing();
}

void PdfPagesView::scrollContentsBy(int, int)
{
    // The deltas are in bar steps, not pixels, once m_step exceeds 1, so everything is repainted
    // instead of shifted.
    viewport()->update();
    dropFarPictures();
    askForMissing();
}

} // namespace velmora::app
