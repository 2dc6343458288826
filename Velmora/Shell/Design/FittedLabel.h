#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

namespace velmora::app {

struct FittedText {
    QFont font;
    QString text; // elided when even the smallest font does not fit

    bool operator==(const FittedText&) const = default;
};

// One line of `text` in `width` pixels: the font is shrunk to as little as
// `minimumScale` of its size before the text is cut with an ellipsis.
FittedText fitText(const QString& text, const QFont& font, int width, double minimumScale);

// A one-line plain-text label that shrinks its font, then cuts its text, to fit.
class FittedLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr double defaultMinimumScale = 0.7;

    explicit FittedLabel(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // What is drawn at the current width.
    FittedText fitted() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace velmora::app
