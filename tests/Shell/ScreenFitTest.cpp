#include "Support/AppFixture.h"
#include "Support/ScreenFit.h"
#include "Support/WaitFor.h"

#include "AppModel/AppModel.h"
#include "Design/Feature.h"
#include "Shell/MainWindow.h"
#include "Shell/SidebarView.h"
#include "Shell/ToolModels.h"
#include "Stats/StatsModel.h"
#include "Stats/StatsModule.h"
#include "Store/Localization.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;
using velmora::test::AppFixture;
using velmora::test::cutTexts;

// Every screen at the window's default size and at the smallest it allows
// shows its sidebar titles, headings, labels and buttons whole, in every
// interface language. One window per language, resized between the sizes.
TEST(ScreenFit, NoScreenCutsItsTextsAtTheDefaultOrTheSmallestSize)
{
    for (const char* language : {"en", "bg"}) {
        Localization::loadLanguage(QString::fromLatin1(language));
        AppFixture f;
        f.defaults->setValue(QString::fromLatin1(SidebarView::showAdvancedKey), true);
        AppModel& model = f.makeOnboarded({f.folder.home()});
        MainWindow window(*f.tools, *f.defaults);
        window.show();
        QList<std::optional<SidebarItem>> screens = {std::nullopt};
        for (SidebarItem item : allCases<SidebarItem>())
            screens.append(item);
        for (const QSize size : {MainWindow::defaultWindowSize, MainWindow::minimumWindowSize}) {
            window.resize(size);
            test::settle();
            for (const std::optional<SidebarItem>& screen : screens) {
                // The statistics screen shows each of its pages in turn.
                QList<std::optional<StatsModule>> pages = {std::nullopt};
                if (screen == SidebarItem::stats) {
                    pages.clear();
                    for (StatsModule module : allCases<StatsModule>())
                        pages.append(module);
                }
                for (const std::optional<StatsModule>& page : pages) {
                    SCOPED_TRACE(std::string(language) + ", " + std::to_string(size.width()) + " px, "
                                 + (screen ? "sidebar item " + std::to_string(int(*screen)) : std::string("home"))
                                 + (page ? ", page " + toRaw(*page).toStdString() : std::string()));
                    model.setSelection(screen);
                    if (page)
                        f.tools->stats().setModule(*page);
                    test::settle();
                    ASSERT_EQ(window.size(), size);
                    EXPECT_EQ(window.sidebar()->elidedTitles(), QStringList());
                    // A screen wider than the room beside the sidebar squeezes
                    // the sidebar or runs off the window.
                    EXPECT_LE(window.detail()->minimumSizeHint().width(),
                              window.width() - window.sidebar()->widthForTitles() - 8);
                    const QStringList cut = cutTexts(*window.detail());
                    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
                }
            }
        }
    }
    Localization::loadLanguage(QStringLiteral("en"));
}

// The checks above see what is cut: a title of a narrow sidebar, a button,
// a one-line label and a placeholder narrower than their texts, a label and
// a list row too low for their glyphs (the underscores of a file name go
// first), a size broken between its number and its unit, a widget running
// out of its parent, a page scrolling sideways and a window narrower than
// its title.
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

    const QString photo = QStringLiteral("IMG_20260401_193740.jpg");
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
    auto* low = new QLabel(photo, &page);
    low->setGeometry(0, 140, 280, low->fontMetrics().height() - 4);
    auto* list = new QListWidget(&page);
    list->setGeometry(0, 170, 280, 80);
    auto* row = new QListWidgetItem(photo, list);
    row->setSizeHint(QSize(200, list->fontMetrics().height() - 4));
    auto* size = new QLabel(QStringLiteral("(1.3 MB)"), &page);
    size->setWordWrap(true);
    size->setGeometry(0, 260, size->fontMetrics().horizontalAdvance(QStringLiteral("(1.3 M")), 60);
    auto* whole = new QLabel(QStringLiteral("(1.3\u00a0MB)"), &page);
    whole->setWordWrap(true);
    whole->setGeometry(0, 330, size->width(), 60);
    auto* outside = new QWidget(&page);
    outside->setGeometry(250, 380, 100, 50);
    auto* sideways = new QScrollArea(&page);
    sideways->setGeometry(150, 100, 100, 60);
    auto* wide = new QWidget;
    wide->resize(500, 40);
    sideways->setWidget(wide);
    page.resize(300, 400);
    page.show();
    test::settle();
    const QStringList cut = cutTexts(page);
    const QStringList expected = {
        QStringLiteral("QPushButton \"A rather long button title\""),
        QStringLiteral("QLabel \"A rather long heading\""),
        QStringLiteral("QLineEdit \"A rather long placeholder\""),
        QStringLiteral("QLabel \"(1.3 MB)\" breaks the size 1.3|MB"),
        QStringLiteral("QWidget runs outside its QWidget"),
        QStringLiteral("QWidget in a QScrollArea scrolls sideways"),
        QStringLiteral("QLabel \"%1\" (glyphs clipped").arg(photo),
        QStringLiteral("QListWidget row \"%1\" (glyphs clipped").arg(photo),
    };
    ASSERT_EQ(cut.size(), expected.size()) << cut.join(u'\n').toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(cut[i].startsWith(expected[i])) << cut[i].toStdString();

    QDialog narrow;
    narrow.setWindowTitle(QStringLiteral("Move the chosen browser data to the Trash?"));
    narrow.resize(200, 100);
    narrow.show();
    test::settle();
    const QStringList title = cutTexts(narrow);
    ASSERT_EQ(title.size(), 1) << title.join(u'\n').toStdString();
    EXPECT_TRUE(title[0].startsWith(QStringLiteral("QDialog \"Move the chosen browser data to the Trash?\"")));
    EXPECT_TRUE(title[0].endsWith(QStringLiteral("window title")));
}
