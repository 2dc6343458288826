#pragma once

#include "Store/EnumText.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace velmora::app {

// A message across a screen: the kind's symbol, the text (selectable, wrapped)
// and, when a dismiss action is given, a close button that runs it.
class NoticeBanner : public QWidget {
    Q_OBJECT
public:
    enum class Kind { success, warning, error, info };

    static QString symbol(Kind kind);
    static QColor color(Kind kind);

    NoticeBanner(Kind kind, const QString& text, std::function<void()> dismiss = {}, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    QString text() const;
    // The close button; absent without a dismiss action.
    QToolButton* dismissButton() const { return m_dismissButton; }
    // Without the inset of its own (20 points left and right, 10 above),
    // for a banner inside a column that already keeps the screen's margins.
    void setInset(bool inset);

    // As tall as its text needs at the width it has, not at the narrower
    // width a wrapped label guesses for itself.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QMargins outerMargins() const;
    // `hint` with the height the text needs at the current width.
    QSize atWidth(QSize hint) const;

    Kind m_kind;
    bool m_inset = true;
    QWidget* m_icon = nullptr;
    QLabel* m_text;
    int m_laidOutWidth = -1; // the text's width when the height was last worked out
    QToolButton* m_dismissButton = nullptr;
    std::function<void()> m_dismiss;
};

} // namespace velmora::app

namespace velmora {
template <>
QList<app::NoticeBanner::Kind> allCases<app::NoticeBanner::Kind>();
} // namespace velmora
