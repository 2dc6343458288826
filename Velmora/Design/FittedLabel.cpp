/*
 * Fits one line of text into a given width and, for numeric labels, animates the characters that
 * change. A new text starts a roll and asks for a repaint; painting takes the cached fit, splits
 * the old and new text into common start, changed middle and common end, and draws these from
 * laid-out pieces. The fit comes first in this chain, because its font decides which pieces are
 * valid. The caches are mutable, so const methods such as fitted() refill them when needed.
 */
#include "Design/FittedLabel.h"

#include "Design/FramePacer.h"
#include "Design/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStaticText>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velmora::app {

namespace {

double widestDigit(const QFontMetricsF& metrics)
{
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar::fromLatin1(digit)));
    return widest;
}

// Digits and the few units beside them; a label whose other runs keep
// changing starts its collection again past this.
constexpr qsizetype maxPieces = 64;
// A roll is drawn in steps of this share of its way: under a point of rise
// and a 3 % step of opacity, and its last few frames, which move nothing
// one would see, are left out.
constexpr int rollSteps = 32;

// ASCII digits only; digits of other scripts are treated as ordinary characters and keep their own
// width.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

double tabularWidth(const QString& text, const QFontMetricsF& metrics)
{
    const double cell = widestDigit(metrics);
    double width = 0;
    qsizetype run = -1; // start of the current run of other characters
    // Goes one step past the end so that a run reaching the end of the text is still added. With a
    // cell of 8, "45 °C" measures 16 plus the width of " °C".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool digit = i < text.size() && isDigit(text[i]);
        if ((digit || i == text.size()) && run >= 0) {
            width += metrics.horizontalAdvance(text.mid(run, i - run));
            run = -1;
        }
        if (digit)
            width += cell;
        else if (i < text.size() && run < 0)
            run = i;
    }
    return width;
}

TextChange textChange(const QString& from, const QString& to)
{
    const int shorter = int(std::min(from.size(), to.size()));
    TextChange change;
    while (change.prefix < shorter && from[change.prefix] == to[change.prefix])
        ++change.prefix;
    // The suffix may use only what the prefix left of the shorter text, so the two never overlap:
    // "11" to "111" gives prefix 2 and suffix 0, and the last 1 rolls in.
    while (change.suffix < shorter - change.prefix
           && from[from.size() - 1 - change.suffix] == to[to.size() - 1 - change.suffix])
        ++change.suffix;
    return change;
}

FittedText fitText(const QString& text, const QFont& font, int width, double minimumScale, bool tabularDigits)
{
    constexpr double step = 0.05;
    // A font sized in pixels reports no point size and is taken as 10 points.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    const auto measure = [&](const QFontMetricsF& metrics) {
        return tabularDigits ? tabularWidth(text, metrics) : metrics.horizontalAdvance(text);
    };
    QFont candidate = font;
    // From 1.0 down to 0.7 this tries seven sizes. The small tolerance keeps the last one in when
    // repeated subtraction lands just under the minimum.
    for (double scale = 1.0; scale >= minimumScale - 1e-9; scale -= step) {
        candidate.setPointSizeF(size * scale);
        if (measure(QFontMetricsF(candidate)) <= width)
            return {candidate, text};
    }
    candidate.setPointSizeF(size * minimumScale);
    return {candidate, QFontMetricsF(candidate).elidedText(text, Qt::ElideRight, width)};
}

FittedLabel::FittedLabel(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FittedLabel::setText(const QString& text)
{
    // Setting the same text again must not restart a roll that is under way.
    if (text == m_text)
        return;
    // Only a change seen on screen rolls; a first text simply appears.
    if (m_rolling && isVisible() && !m_text.isEmpty()) {
        if (!m_roll) {
            m_roll = new QVariantAnimation(this);
            m_roll->setStartValue(0.0);
            m_roll->setEndValue(1.0);
            m_roll->setDuration(rollMs);
            m_roll->setEasingCurve(QEasingCurve::OutCubic);
            // The pacer is a child of the animation and goes with it. It asks for a repaint only
            // when the rounded step changes. The easing passes 63/64 after three quarters of the
            // time, about 188 of 250 ms; the step then already rounds to 32, the final one, and
            // the pacer can end the roll there.
            new FramePacer(m_roll, [this] { update(); }, FramePacer::defaultIntervalMs,
                           [](const QVariant& progress) { return int(std::lround(progress.toDouble() * rollSteps)); });
        }
        // A change during a roll drops the text that was still leaving and starts over from the
        // one that was coming in.
        m_roll->stop();
        m_previous = m_text;
        // Starting before m_text changes does no harm, as update() only schedules the paint.
        m_roll->start();
    }
    m_text = text;
    updateGeometry();
    update();
}

void FittedLabel::setNumeric(bool numeric, bool rolling)
{
    m_numeric = numeric;
    m_rolling = numeric && rolling;
    updateGeometry();
    update();
}

bool FittedLabel::isRolling() const
{
    // Compared with Stopped and not with Running, because the pacer keeps the animation paused and
    // moves its time itself.
    return m_roll && m_roll->state() != QAbstractAnimation::Stopped;
}

FittedText FittedLabel::fitted() const
{
    if (!m_fit || m_fit->text != m_text || m_fit->width != width() || m_fit->numeric != m_numeric
        || m_fit->font != font())
        m_fit = Fit{m_text, width(), font(), m_numeric, fitText(m_text, font(), width(), defaultMinimumScale, m_numeric)};
    return m_fit->result;
}

QSize FittedLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const double width = m_numeric ? tabularWidth(m_text, metrics) : metrics.horizontalAdvance(m_text);
    // Rounded up, so that a fraction of a pixel does not make the font shrink at the preferred
    // width.
    return {int(std::ceil(width)), lineHeight(font())};
}

QSize FittedLabel::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the label below its text; fitted() then shrinks or cuts it.
    // The height stays that of the full-size font.
    return {0, lineHeight(font())};
}

double FittedLabel::advance(const QString& text, int from, int to, const QFontMetricsF& metrics) const
{
    if (!m_numeric)
        return metrics.horizontalAdvance(text.mid(from, to - from));
    // Without a visitor, layOut() only measures. It uses the fitted font, not the metrics passed
    // in.
    return layOut(text, from, to, {});
}

// The reference holds only until the store is next changed, so layOut() finishes with each piece
// before asking for another.
const FittedLabel::Piece& FittedLabel::piece(const QString& text) const
{
    auto found = m_pieces.find(text);
    if (found == m_pieces.end()) {
        QStaticText laidOut(text);
        // Keeps Qt from reading characters such as < as markup.
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.prepare(QTransform(), m_piecesFont);
        found = m_pieces.insert(text, {laidOut, QFontMetricsF(m_piecesFont).horizontalAdvance(text)});
    }
    return *found;
}

// Digits centred in cells of the widest digit, other characters in runs.
// Each piece is laid out and measured once per font: a rolling label draws
// the same few pieces on every frame of its roll.
double FittedLabel::layOut(const QString& text, int from, int to,
                           const std::function<void(double, const Piece&)>& visit) const
{
    const QFont& font = fitted().font;
    // Checked only before the walk, so no piece in use is thrown away; one long text may go past
    // the limit until the next call.
    if (font != m_piecesFont || m_pieces.size() > maxPieces) {
        m_pieces.clear();
        m_piecesFont = font;
        m_cell = widestDigit(QFontMetricsF(font));
    }
    double x = 0;
    int run = -1;
    for (int i = from; i <= to; ++i) {
        const bool digit = i < to && isDigit(text[i]);
        if ((digit || i == to) && run >= 0) {
            const Piece& part = piece(text.mid(run, i - run));
            if (visit)
                visit(x, part);
            x += part.advance;
            run = -1;
        }
        if (digit) {
            const Piece& one = piece(QString(text[i]));
            // A digit 5 wide in a cell of 8 is moved 1.5 to the right.
            if (visit)
                visit(x + (m_cell - one.advance) / 2, one);
            x += m_cell;
        } else if (i < to && run < 0) {
            run = i;
        }
    }
    return x;
}

void FittedLabel::drawText(QPainter& painter, const QString& text, int from, int to, double x, double baseline) const
{
    // drawStaticText places the top left corner, not the baseline, so the ascent is taken off. The
    // painter must already carry the fitted font.
    const double top = baseline - QFontMetricsF(painter.font()).ascent();
    layOut(text, from, to, [&](double at, const Piece& part) { painter.drawStaticText(QPointF(x + at, top), part.text); });
}

void FittedLabel::paintEvent(QPaintEvent*)
{
    const FittedText shown = fitted();
    QPainter painter(this);
    painter.setFont(shown.font);
    painter.setPen(palette().color(foregroundRole()));
    if (!m_numeric) {
        painter.drawText(rect(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, shown.text);
        return;
    }
    // Rolling characters travel a full line height and would otherwise be drawn beyond the label.
    painter.setClipRect(rect());
    const QFontMetricsF metrics(shown.font);
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    const int length = int(shown.text.size());
    // A text cut with an ellipsis is drawn still, since the positions of the roll count characters
    // of the full text.
    if (!isRolling() || shown.text != m_text) {
        drawText(painter, shown.text, 0, length, 0, baseline);
        return;
    }
    // The common start stands, the changed middle rolls up (the old one out
    // at the top, the new one in from below) and the common end slides to
    // its new place.
    const double t = m_roll->currentValue().toDouble();
    const double rise = metrics.height();
    // For "99 %" to "100 %" the prefix is 0 and the suffix 2, so "99" leaves while "100" comes in.
    const TextChange change = textChange(m_previous, m_text);
    const int oldLength = int(m_previous.size());
    drawText(painter, m_text, 0, change.prefix, 0, baseline);
    const double start = advance(m_text, 0, change.prefix, metrics);
    painter.setOpacity(1 - t);
    drawText(painter, m_previous, change.prefix, oldLength - change.suffix, start, baseline - t * rise);
    painter.setOpacity(t);
    drawText(painter, m_text, change.prefix, length - change.suffix, start, baseline + (1 - t) * rise);
    // Back to full opacity before the common end, which only moves and does not fade.
    painter.setOpacity(1);
    const double oldEnd = start + advance(m_previous, change.prefix, oldLength - change.suffix, metrics);
    const double newEnd = start + advance(m_text, change.prefix, length - change.suffix, metrics);
    // With a cell of 8, the " %" of that example slides from 16 to 24 and stands at 20 when t is
    // 0.5.
    drawText(painter, m_text, length - change.suffix, length, oldEnd + (newEnd - oldEnd) * t, baseline);
}

} // namespace velmora::app
