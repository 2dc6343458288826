/*
 * Builds the labels and the bar of the progress card once and refills them from each value it is
 * given. The constructor ends by applying a default value, so the card is in a consistent state
 * before the first report. No copy of the value is kept: the text getters read the widgets back,
 * and the accessible name is joined from those getters. Painting only adds the tinted rounded
 * background behind the child widgets.
 */
#include "Organizer/AnalysisProgressView.h"

#include "Design/Brand.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Store/ByteCountFormatter.h"
#include "Store/CountedText.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"
#include "Store/NumberText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora::app {

namespace {

// The number of steps in a full bar, finer than whole percents: a fraction of 0.4567 sets it to
// 457.
constexpr int barRange = 1000;

QFont numericCaption()
{
    QFont font = velmora::app::font(TextStyle::caption);
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    return font;
}

} // namespace

AnalysisProgressView::AnalysisProgressView(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    m_stage = plainLabel(QString(), TextStyle::callout, this, QFont::Medium);
    m_percent = plainLabel(QString(), TextStyle::callout, this);
    top->addWidget(m_stage, 1);
    top->addWidget(m_percent);
    column->addLayout(top);

    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_bar->setMaximumHeight(8);
    column->addWidget(m_bar);

    auto* figures = new QHBoxLayout;
    figures->setSpacing(12);
    m_found = plainLabel(QString(), TextStyle::caption, this);
    m_elapsed = plainLabel(QString(), TextStyle::caption, this);
    // The order in which the widgets join this row, here and below, is the order figureTexts()
    // repeats.
    for (QLabel* label : {m_found, m_elapsed}) {
        label->setFont(numericCaption());
        makeSecondary(label);
        figures->addWidget(label);
    }
    // Icon and word share one widget, so a single visibility switch covers both and figureTexts()
    // can ask it for the pause state.
    m_paused = new QWidget(this);
    auto* pausedRow = new QHBoxLayout(m_paused);
    pausedRow->setContentsMargins(0, 0, 0, 0);
    pausedRow->setSpacing(4);
    auto* pauseIcon = new SymbolView(QStringLiteral("pause.circle"), 12, m_paused);
    pauseIcon->setTint(SystemColor::orange());
    pausedRow->addWidget(pauseIcon);
    QLabel* paused = plainLabel(L("Paused"), TextStyle::caption, m_paused);
    QPalette orange = paused->palette();
    orange.setColor(QPalette::WindowText, SystemColor::orange());
    paused->setPalette(orange);
    pausedRow->addWidget(paused);
    figures->addWidget(m_paused);
    m_remaining = plainLabel(QString(), TextStyle::caption, this);
    m_remaining->setFont(numericCaption());
    makeSecondary(m_remaining);
    figures->addWidget(m_remaining);
    figures->addStretch(1);
    column->addLayout(figures);

    m_folder = plainLabel(QString(), TextStyle::caption, this);
    makeSecondary(m_folder);
    // An explicit minimum lets the layout make the label narrower than its text; otherwise a long
    // path would widen the whole card.
    m_folder->setMinimumWidth(1);
    column->addWidget(m_folder);

    setProgress(AnalysisProgress());
}

void AnalysisProgressView::setProgress(const AnalysisProgress& progress)
{
    m_stage->setText(AnalysisProgress::title(progress.stage));
    // A missing, infinite or NaN fraction takes the other branch, since it has neither a
    // percentage nor a bar position. A fraction of 1.07 shows 107 % with the bar at 1000.
    if (progress.fraction && std::isfinite(*progress.fraction)) {
        // The percentage as reported: the duplicate stage's byte total is an
        // estimate, and its count may pass 100 %. Only the bar stops full.
        const double fraction = std::max(*progress.fraction, 0.0);
        m_percent->setText(interfaceLocale().toString(qRound64(fraction * 100)) + interfaceLocale().percent());
        // Set on each call, because an earlier value may have left the bar in the busy state of
        // the other branch.
        m_bar->setRange(0, barRange);
        m_bar->setValue(int(std::lround(std::min(fraction, 1.0) * barRange)));
    } else {
        m_percent->clear();
        // A range from 0 to 0 is how Qt shows a busy bar without a position.
        m_bar->setRange(0, 0);
    }
    m_found->setText(
        Ln("%@ files · %@", progress.filesFound, {progress.filesFound, formatFileBytes(progress.bytesFound)}));
    m_elapsed->setText(L("Elapsed %@", {durationText(progress.activeSeconds)}));
    m_paused->setVisible(progress.isPaused);
    // A paused analysis shows no time left even when the value carries an estimate; the pause sign
    // stands alone.
    if (!progress.isPaused && progress.secondsRemaining)
        m_remaining->setText(L("About %@ left", {durationText(*progress.secondsRemaining)}));
    else
        m_remaining->clear();
    // An empty label would still take up spacing in the row, so it is hidden.
    m_remaining->setVisible(!m_remaining->text().isEmpty());
    // The value keeps its last folder through the later stages, so the stage decides whether it is
    // shown.
    const bool showsFolder = (progress.stage == AnalysisProgress::Stage::scanning ||
                              progress.stage == AnalysisProgress::Stage::junk) &&
                             !progress.currentFolder.isEmpty();
    const QString folder = showsFolder ? DirectoryAuthorizer::abbreviateTilde(progress.currentFolder) : QString();
    m_folder->setText(folder);
    m_folder->setToolTip(folder);
    m_folder->setVisible(showsFolder);
    // Comes last, because the getters read the labels filled above.
    setAccessibleName(QStringList{stageText(), percentText(), figureTexts().join(QStringLiteral(", "))}.join(u' '));
}

QString AnalysisProgressView::stageText() const
{
    return m_stage->text();
}

QString AnalysisProgressView::percentText() const
{
    return m_percent->text();
}

QStringList AnalysisProgressView::figureTexts() const
{
    QStringList texts = {m_found->text(), m_elapsed->text()};
    // Asks for the widget's own hidden flag. isVisible() would also be false while the card itself
    // is not on screen yet, and the pause would be missing from the accessible name.
    if (!m_paused->isHidden())
        texts.append(L("Paused"));
    if (!m_remaining->text().isEmpty())
        texts.append(m_remaining->text());
    return texts;
}

QString AnalysisProgressView::folderText() const
{
    return m_folder->text();
}

void AnalysisProgressView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The accent is resolved against the palette at each paint, so a repaint after a palette
    // change picks up the new colour.
    painter.setBrush(withOpacity(Brand::accent.resolve(palette()), 0.08));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

} // namespace velmora::app
