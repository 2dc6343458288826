#include "Support/AppFixture.h"
#include "Support/ScreenFit.h"
#include "Support/WaitFor.h"

#include "AppModel/AppModel.h"
#include "Design/Feature.h"
#include "Shell/MainWindow.h"
#include "Shell/SidebarView.h"
#include "Store/Localization.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using velmora::test::AppFixture;
using velmora::test::cutTexts;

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
