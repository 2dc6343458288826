#include "Shell/HomeView.h"

#include "Shell/HomeModel.h"
#include "Support/SettingsRecorder.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

TEST(HomeView, FreeSpaceAndFolderCardsFollowTheModel)
{
    test::SettingsRecorder recorder;
    DiskSpace disk{DiskSpace::Values{9, 100}};
    HomeModel model(recorder.access(), [] { return QDateTime(QDate(2026, 1, 2), QTime(12, 0)); },
                    [&disk] { return disk; });
    HomeView view(&model);
    view.resize(1000, 800);
    view.show();

    EXPECT_EQ(view.greetingLabel()->text(), QStringLiteral("Good afternoon"));
    EXPECT_EQ(view.greetingLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(view.freeSpaceBar()->isVisible());
    EXPECT_EQ(view.freeSpaceBar()->value(), 910);
    EXPECT_TRUE(view.freeUpSpaceButton()->isVisible());
    QList<SidebarItem> opened;
    QObject::connect(&model, &HomeModel::navigate, [&opened](SidebarItem item) { opened.append(item); });
    view.freeUpSpaceButton()->click();
    EXPECT_EQ(opened, QList<SidebarItem>{SidebarItem::cleaner});
    EXPECT_EQ(view.foldersLabel()->text(), QStringLiteral("None yet"));

    disk = DiskSpace{};
    model.refreshDisk();
    EXPECT_EQ(view.freeSpaceLabel()->text(), QStringLiteral("Unknown"));
    EXPECT_FALSE(view.freeSpaceBar()->isVisible());
    EXPECT_FALSE(view.freeUpSpaceButton()->isVisible());

    recorder.settings.authorizedDirectories = {QStringLiteral("/srv/a"), QStringLiteral("/srv/b")};
    model.settingsChanged();
    EXPECT_EQ(view.foldersLabel()->text(), QStringLiteral("2 folders"));
}
