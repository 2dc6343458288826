#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QFontMetricsF;
class QPainter;
class QVariantAnimation;

namespace velmora::app {

struct FittedText {
    QFont font;
    QString text; // elided when even the smallest font does not fit

    bool operator==(const FittedText&) const = default;
};

// One line of `text` in `width` pixels: the font is shrunk to as little as
// `minimumScale` of its size before the text is cut with an ellipsis.
// With `tabularDigits` every digit is measured as wide as the widest one.
FittedText fitText(const QString& text, const QFont& font, int width, double minimumScale, bool tabularDigits = false);

// The width of `text` with every digit as wide as the widest digit of the
// font, so that numbers keep their width while their digits change.
double tabularWidth(const QString& text, const QFontMetricsF& metrics);

// What changes between two texts: the characters before `prefix` and the
// last `suffix` ones are common to both; the rest rolls ("45 °C" → "46 °C":
// prefix 1, suffix 3).
struct TextChange {
    int prefix = 0;
    int suffix = 0;

    bool operator==(const TextChange&) const = default;
};
TextChange textChange(const QString& from, const QString& to);

// A one-line plain-text label that shrinks its font, then cuts its text, to fit.
// A numeric label draws its digits at one width and rolls the digits that
// change upwards when its text changes while it is on screen.
class FittedLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr double defaultMinimumScale = 0.7;
    static constexpr int rollMs = 250;

    explicit FittedLabel(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // Digits at one width; `rolling` also rolls the digits that change.
    void setNumeric(bool numeric, bool rolling = true);
    bool isNumeric() const { return m_numeric; }
    // What is drawn at the current width.
    FittedText fitted() const;
    // Whether the change of text is still rolling.
    bool isRolling() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawText(QPainter& painter, const QString& text, int from, int to, double x, double baseline) const;
    double advance(const QString& text, int from, int to, const QFontMetricsF& metrics) const;

    QString m_text;
    QString m_previous; // the text rolling out
    bool m_numeric = false;
    bool m_rolling = false;
    QVariantAnimation* m_roll = nullptr;
    // The last fit and what it was made for: a rolling label is painted
    // many times a second with the same text, width and font.
    struct Fit {
        QString text;
        int width = 0;
        QFont font;
        bool numeric = false;
        FittedText result;
    };
    mutable std::optional<Fit> m_fit;
    // The pieces of text a numeric label has laid out and measured, for
    // `m_piecesFont` (the fitted font), with that font's digit cell.
    struct Piece {
        QStaticText text;
        double advance = 0;
    };
    const Piece& piece(const QString& text) const;
    // Walks text[from, to) in the fitted font, from x 0, handing `visit` each
    // piece and where it goes; returns the width.
    double layOut(const QString& text, int from, int to, const std::function<void(double, const Piece&)>& visit) const;
    mutable QHash<QString, Piece> m_pieces;
    mutable QFont m_piecesFont;
    mutable double m_cell = 0;
};

} // namespace velmora::app
