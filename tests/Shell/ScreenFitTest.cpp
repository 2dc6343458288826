#include "Support/AppFixture.h"
#include "Support/WaitFor.h"

#include "AppModel/AppModel.h"
#include "Design/Feature.h"
#include "Design/FittedLabel.h"
#include "Shell/MainWindow.h"
#include "Shell/SidebarView.h"
#include "Store/Localization.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmora;
using namespace velmora::app;
using velmora::test::AppFixture;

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

// Every text shown under `root` that its widget cuts: one-line labels, fitted
// labels and tab titles narrower than their text, wrapped labels lower than
// their lines, buttons narrower than their title, placeholders wider than
// their field.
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
        } else if (const auto* fitted = qobject_cast<const FittedLabel*>(widget)) {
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

} // namespace

// Every screen at the window's default size shows its sidebar titles,
// headings, labels and buttons whole, in every interface language.
TEST(ScreenFit, NoScreenCutsItsTextsAtTheDefaultSize)
{
    for (const char* language : {"en", "bg"}) {
        SCOPED_TRACE(language);
        Localization::loadLanguage(QString::fromLatin1(language));
        AppFixture f;
        AppSettings settings;
        settings.hasCompletedOnboarding = true;
        settings.authorizedDirectories = {f.folder.home()};
        f.storeSettings(settings);
        f.defaults->setValue(QString::fromLatin1(SidebarView::showAdvancedKey), true);
        AppModel& model = f.make();
        MainWindow window(*f.tools, *f.defaults);
        window.resize(MainWindow::defaultWindowSize);
        window.show();
        test::settle();
        QList<std::optional<SidebarItem>> screens = {std::nullopt};
        for (SidebarItem item : allCases<SidebarItem>())
            screens.append(item);
        for (const std::optional<SidebarItem>& screen : screens) {
            SCOPED_TRACE(screen ? "sidebar item " + std::to_string(int(*screen)) : std::string("home"));
            model.setSelection(screen);
            test::settle();
            ASSERT_EQ(window.size(), MainWindow::defaultWindowSize);
            EXPECT_EQ(window.sidebar()->elidedTitles(), QStringList());
            // A screen wider than the room beside the sidebar squeezes the
            // sidebar or runs off the window.
            EXPECT_LE(window.detail()->minimumSizeHint().width(),
                      window.width() - window.sidebar()->widthForTitles() - 8);
            const QStringList cut = cutTexts(*window.detail());
            EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
        }
    }
    Localization::loadLanguage(QStringLiteral("en"));
}

// The checks above see what is cut: a title of a narrow sidebar, a button,
// a one-line label and a placeholder narrower than their texts.
TEST(ScreenFit, TheChecksFindCutTexts)
{
    AppFixture f;
    AppModel& model = f.make();
    SidebarView sidebar(model, *f.defaults);
    sidebar.resize(120, 600);
    sidebar.show();
    test::settle();
    EXPECT_TRUE(sidebar.elidedTitles().contains(title(featureOf(SidebarItem::uninstaller))));
    sidebar.resize(sidebar.widthForTitles(), 600);
    test::settle();
    EXPECT_EQ(sidebar.elidedTitles(), QStringList());

    QWidget page;
    auto* button = new QPushButton(QStringLiteral("A rather long button title"), &page);
    button->setGeometry(0, 0, 40, 30);
    auto* label = new QLabel(QStringLiteral("A rather long heading"), &page);
    label->setGeometry(0, 40, 40, 20);
    auto* field = new QLineEdit(&page);
    field->setPlaceholderText(QStringLiteral("A rather long placeholder"));
    field->setGeometry(0, 70, 40, 24);
    auto* fits = new QPushButton(QStringLiteral("OK"), &page);
    fits->setGeometry(0, 100, 200, 30);
    page.resize(300, 200);
    page.show();
    test::settle();
    const QStringList cut = cutTexts(page);
    ASSERT_EQ(cut.size(), 3) << cut.join(u'\n').toStdString();
    EXPECT_TRUE(cut[0].startsWith(QStringLiteral("QPushButton \"A rather long button title\"")));
    EXPECT_TRUE(cut[1].startsWith(QStringLiteral("QLabel \"A rather long heading\"")));
    EXPECT_TRUE(cut[2].startsWith(QStringLiteral("QLineEdit \"A rather long placeholder\"")));
}
