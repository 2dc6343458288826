/*
 * Shows one organization report as a scrolling page of figures, bars by category and a text. The
 * constructor builds the empty widgets once, and setReport then fills all three parts from the
 * same report, so it can be called again for a new one. The bars are painted by hand: the size
 * hint and the painting share the same row height and label column, which keeps the space asked
 * for and the space used in step.
 */
#include "Organizer/SummaryTab.h"

#include "Design/Brand.h"
#include "Design/FittedLabel.h"
#include "Design/RowPainting.h"
#include "Design/StatTile.h"
#include "Design/Typography.h"
#include "Store/ByteCountFormatter.h"
#include "Store/Localization.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::app {

CategoryBars::CategoryBars(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CategoryBars::setStats(QList<CategoryStat> stats)
{
    m_stats = std::move(stats);
    // The number of rows and the longest label decide the size hint, so the layout has to ask for
    // it again; update() alone would only repaint.
    updateGeometry();
    update();
}

int CategoryBars::rowHeight() const
{
    return std::max(QFontMetrics(font()).height(), barHeight) + 2;
}

QList<double> CategoryBars::barWidths(double areaWidth) const
{
    // The first statistic sets the scale, so bars stay within the area only when the list comes
    // largest first. At least 1 is used, which avoids dividing by zero. For an area of 200 and
    // sizes of 1000, 250 and 1, the widths are 200, 50 and 2, the last raised from 0.2.
    const double largest = m_stats.isEmpty() ? 1.0 : double(std::max<qint64>(m_stats.first().bytes, 1));
    QList<double> widths;
    for (const CategoryStat& stat : m_stats)
        widths.append(std::max(minimumBarWidth, areaWidth * double(stat.bytes) / largest));
    return widths;
}

int CategoryBars::labelColumnWidth() const
{
    // A widest label of 180 gives a column of 180, and one of 320 gives 280, where paintEvent
    // shortens the text with an ellipsis.
    int widest = labelWidth;
    for (const CategoryStat& stat : m_stats)
        widest = std::max(widest, RowPainting::textWidth(FileCategories::label(stat.category), font()));
    return std::min(widest, maximumLabelWidth);
}

QSize CategoryBars::sizeHint() const
{
    const int rows = int(m_stats.size());
    // Spacing lies only between rows: three rows of 18 need 3 * 18 + 2 * 6 = 66. No rows are
    // handled apart, as the formula would give a negative height.
    const int height = rows == 0 ? 0 : rows * rowHeight() + (rows - 1) * rowSpacing;
    return {labelColumnWidth() + figuresWidth + 100, height};
}

QSize CategoryBars::minimumSizeHint() const
{
    // The rows cannot shrink, so a layout must not squeeze the widget below its hint.
    return sizeHint();
}

void CategoryBars::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int labelColumn = labelColumnWidth();
    // The 16 is a gap of 8 on each side of the bars. A width of 600 with a label column of 140
    // leaves 600 - 140 - 150 - 16 = 294; a very narrow widget gets 0 rather than a negative area.
    const int area = std::max(0, width() - labelColumn - figuresWidth - 16);
    const QList<double> widths = barWidths(area);
    const QColor accent = withOpacity(Brand::accent.resolve(palette()), 0.6);
    QFont figures = velmora::app::font(TextStyle::caption);
    figures.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    int y = 0;
    for (qsizetype i = 0; i < m_stats.size(); ++i) {
        const CategoryStat& stat = m_stats[i];
        const QRect row(0, y, width(), rowHeight());
        // Font and pen are set again for each row, because the row before ended with those of the
        // figures.
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(0, y, labelColumn, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(FileCategories::label(stat.category), Qt::ElideRight, labelColumn));
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawRoundedRect(QRectF(labelColumn + 8, row.center().y() - barHeight / 2.0, widths[i], barHeight), 3,
                                3);
        painter.setFont(figures);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(QRect(width() - figuresWidth, y, figuresWidth, row.height()),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(stat.count) + QStringLiteral(" · ") + formatFileBytes(stat.bytes));
        y += rowHeight() + rowSpacing;
    }
}

SummaryTab::SummaryTab(QWidget* parent) : QScrollArea(parent)
{
    // Lets the page follow the width of the view, so the tiles and bars stretch with the window.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    // setReport matches values to tiles by position, so this order and the order of its list must
    // change together.
    for (const QString& title :
         {L("Files scanned"), L("Total size"), L("Files to sort"), L("Can free (safe)"), L("Incl. to review")}) {
        auto* tile = new StatTile(title, QString(), std::nullopt, QColor(), page);
        tiles->addWidget(tile, 1);
        m_tiles.append(tile);
    }
    column->addLayout(tiles);

    auto* byType = new QGroupBox(L("By type"), page);
    auto* byTypeColumn = new QVBoxLayout(byType);
    byTypeColumn->setContentsMargins(6, 6, 6, 6);
    m_bars = new CategoryBars(byType);
    byTypeColumn->addWidget(m_bars);
    column->addWidget(byType);

    auto* summary = new QGroupBox(L("Summary"), page);
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(6, 6, 6, 6);
    m_text = new QPlainTextEdit(summary);
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Takes the family of the system's fixed-width font but the size of the callout style, so the
    // text matches the rest of the page.
    mono.setPointSizeF(velmora::app::font(TextStyle::callout).pointSizeF());
    m_text->setFont(mono);
    m_text->setMinimumHeight(220);
    summaryColumn->addWidget(m_text);
    column->addWidget(summary, 1);
    setWidget(page);
}

void SummaryTab::setReport(const OrganizationReport& report)
{
    // One value for each tile, in the order the constructor made them. The loop below runs over
    // the tiles, so a tile without a value here would read past the end of the list.
    const QStringList values = {QString::number(report.scan.files.size()), formatFileBytes(report.scan.totalBytes()),
                                QString::number(report.moves.size()),
                                formatFileBytes(report.reclaimableBytes(CleanupConfidence::high)),
                                formatFileBytes(report.reclaimableBytes(CleanupConfidence::low))};
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setValue(values[i]);
    m_bars->setStats(report.categoryStats());
    m_text->setPlainText(report.summaryText());
}

QStringList SummaryTab::figures() const
{
    // Read back from the labels, so these are the texts on display, already formatted.
    QStringList values;
    for (const StatTile* tile : m_tiles)
        values.append(tile->valueLabel()->text());
    return values;
}

QString SummaryTab::summaryText() const
{
    return m_text->toPlainText();
}

} // namespace velmora::app
