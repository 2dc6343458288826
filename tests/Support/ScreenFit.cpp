#include "Support/ScreenFit.h"

#include "Design/FittedLabel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace velmora::test {

namespace {

QString described(const QWidget* widget, const QString& text, int width, int needed)
{
    return QStringLiteral("%1 \"%2\" (%3 of %4 px)")
        .arg(QString::fromLatin1(widget->metaObject()->className()), text)
        .arg(width)
        .arg(needed);
}

// The width a push button needs for its text and icon, as the button itself
// measures them, without a style's minimum width for short texts.
int pushButtonNeed(const QPushButton& button)
{
    const QStyle* style = button.style();
    int content = button.fontMetrics().size(Qt::TextShowMnemonic, button.text()).width();
    if (!button.icon().isNull())
        content += button.iconSize().width() + 4;
    if (button.menu())
        content += style->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, &button);
    const int needed = content + style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button)
        + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    return std::min(needed, button.sizeHint().width());
}

} // namespace

QStringList cutTexts(const QWidget& root)
{
    QStringList cut;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->text().isEmpty())
                continue;
            if (label->wordWrap()) {
                const int needed = label->heightForWidth(label->width());
                if (label->height() < needed)
                    cut.append(described(label, label->text(), label->height(), needed) + QStringLiteral(" high"));
            } else if (label->width() < label->sizeHint().width()) {
                cut.append(described(label, label->text(), label->width(), label->sizeHint().width()));
            }
        } else if (const auto* fitted = qobject_cast<const app::FittedLabel*>(widget)) {
            if (fitted->fitted().text != fitted->text())
                cut.append(described(fitted, fitted->text(), fitted->width(), fitted->sizeHint().width()));
        } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            if (!button->text().isEmpty() && button->width() < pushButtonNeed(*button))
                cut.append(described(button, button->text(), button->width(), pushButtonNeed(*button)));
        } else if (const auto* tool = qobject_cast<const QToolButton*>(widget)) {
            if (!tool->text().isEmpty() && tool->toolButtonStyle() != Qt::ToolButtonIconOnly
                && tool->width() < tool->sizeHint().width())
                cut.append(described(tool, tool->text(), tool->width(), tool->sizeHint().width()));
        } else if (const auto* check = qobject_cast<const QCheckBox*>(widget)) {
            if (!check->text().isEmpty() && check->width() < check->sizeHint().width())
                cut.append(described(check, check->text(), check->width(), check->sizeHint().width()));
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            const QMargins margins = edit->textMargins();
            // The field's frame and its own inner margin of 2 px a side.
            const int room = edit->width() - 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit)
                - 4 - margins.left() - margins.right();
            const int needed = edit->fontMetrics().horizontalAdvance(edit->placeholderText());
            if (edit->text().isEmpty() && needed > room)
                cut.append(described(edit, edit->placeholderText(), room, needed));
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            const int space = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
            for (int i = 0; i < tabs->count(); ++i) {
                const int needed =
                    tabs->fontMetrics().size(Qt::TextShowMnemonic, tabs->tabText(i)).width() + space;
                if (tabs->isTabVisible(i) && tabs->tabRect(i).width() < needed)
                    cut.append(described(tabs, tabs->tabText(i), tabs->tabRect(i).width(), needed));
            }
        }
    }
    return cut;
}

} // namespace velmora::test
