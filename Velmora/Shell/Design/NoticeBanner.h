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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    QLabel* m_text;
    QToolButton* m_dismissButton = nullptr;
    std::function<void()> m_dismiss;
};

} // namespace velmora::app

namespace velmora {
template <>
QList<app::NoticeBanner::Kind> allCases<app::NoticeBanner::Kind>();
} // namespace velmora
