/*
 * Checks the disk health screen and its cards: which content is shown while reads start and
 * finish, and which texts, symbols and colours a disk's values lead to. The first test runs a real
 * view on a model whose reads wait for a permit, so each state between click and result can be
 * inspected. The others call static functions of DiskCard, DiskHealthAssessment and SeverityLook
 * on hand-made disks and need no view.
 */
#include "Health/DiskCard.h"
#include "Design/SeverityLook.h"
#include "Health/DiskHealthModel.h"
#include "Health/DiskHealthView.h"

#include "Design/Brand.h"
#include "Design/EmptyStateView.h"
#include "Design/StatTile.h"
#include "Design/SymbolIcon.h"
#include "Support/WaitFor.h"
#include "System/DiskHealthAssessment.h"

#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

namespace {

const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// A healthy internal disk with a full log. The colour test changes one field of it at a time, so
// its other values must stay within their good ranges; mediaErrors is left at its default, which
// shows as 0.
DiskInfo nvmeDisk()
{
    DiskInfo disk;
    disk.bsdName = QStringLiteral("nvme0n1");
    disk.model = QStringLiteral("Samsung SSD 980 PRO 1TB");
    disk.protocolName = QStringLiteral("NVMe");
    disk.isInternal = true;
    disk.isSolidState = true;
    disk.sizeBytes = 1'000'204'886'016;
    disk.smartStatus = QStringLiteral("Not Supported");
    disk.key = QStringLiteral("0123456789abcdef");
    NVMeHealthLog log;
    log.temperatureCelsius = 41;
    log.availableSpare = 100;
    log.availableSpareThreshold = 10;
    log.percentageUsed = 3;
    log.bytesWritten = 12'345'678'900'000.7;
    log.powerOnHours = 1234;
    log.powerCycles = 567;
    log.unsafeShutdowns = 12;
    disk.nvme = log;
    return disk;
}

// What is left unset matters here: without isInternal, isSolidState and a log, the disk reads as
// external, a hard disk and without tiles.
DiskInfo usbDisk()
{
    DiskInfo disk;
    disk.bsdName = QStringLiteral("sda");
    disk.model = QStringLiteral("SanDisk Extreme");
    disk.protocolName = QStringLiteral("USB");
    disk.sizeBytes = 64'000'000'000;
    disk.smartStatus = QStringLiteral("Not Supported");
    return disk;
}

// A model whose reads wait until the test lets them go.
struct Fixture {
    // Declared before the model, as is the disk list, because the model's sources use both:
    // members are built in this order and destroyed in reverse.
    QSemaphore release;
    // The background read copies this after it gets its permit, so change it only while no read is
    // running.
    QList<DiskInfo> disks;
    // The lambda is called on the spot to build the sources. They keep the fixture's address, so a
    // Fixture has to stay where it was created.
    DiskHealthModel model{[this] {
        DiskHealthModel::Sources sources;
        sources.readDisks = [this] {
            release.acquire();
            return disks;
        };
        sources.homeDisks = [] { return QStringList{QStringLiteral("nvme0n1")}; };
        sources.history = [] { return QList<SystemSnapshot>(); };
        sources.homeFreeBytes = [] { return std::optional<qint64>(500'000'000'000); };
        sources.now = [] { return kNow; };
        return sources;
    }()};

    // Call this only after a refresh has started a read. A permit released with no read waiting
    // would stay in the semaphore and let the next read through at once, and the loading state
    // could no longer be observed.
    void finishRead()
    {
        release.release();
        ASSERT_TRUE(test::waitFor([&] { return model.work().isFinished(); }));
    }
};

} // namespace

TEST(DiskHealthView, LoadingEmptyAndCards)
{
    Fixture f;
    DiskHealthView view(f.model);
    view.resize(900, 700);
    view.show();
    // Before any read the screen is empty rather than loading.
    EXPECT_EQ(view.content(), DiskHealthView::Content::empty);
    f.model.refresh();
    // Loading takes over the content only while there are no entries; further down, a refresh with
    // cards on show leaves them there.
    EXPECT_EQ(view.content(), DiskHealthView::Content::loading);
    EXPECT_FALSE(view.refreshButton()->isEnabled());
    f.finishRead();
    EXPECT_EQ(view.content(), DiskHealthView::Content::empty);
    EXPECT_EQ(view.emptyState()->title(), QStringLiteral("No disks found"));
    EXPECT_TRUE(view.refreshButton()->isEnabled());

    // Set before the click, so that the read it starts returns these disks.
    f.disks = {nvmeDisk(), usbDisk()};
    view.refreshButton()->click();
    EXPECT_FALSE(view.refreshButton()->isEnabled());
    f.finishRead();
    EXPECT_EQ(view.content(), DiskHealthView::Content::disks);
    ASSERT_EQ(view.cards().size(), 2);
    // The log gives the NVMe disk its eight tiles; the USB disk has none, yet still gets a card.
    EXPECT_EQ(view.cards()[0]->tileWidgets().size(), 8);
    EXPECT_EQ(view.cards()[1]->tileWidgets().size(), 0);
    EXPECT_EQ(view.cards()[0]->badge()->text(), QStringLiteral("Healthy"));
    // The USB disk shares no health data: its verdict is not known.
    EXPECT_EQ(view.cards()[1]->badge()->text(), QStringLiteral("Unknown"));
    EXPECT_EQ(view.cards()[1]->findingTitles().first()->text(), QStringLiteral("No health data from this disk"));

    // A new read keeps the cards on show with the button off.
    DiskCard* first = view.cards()[0];
    view.refreshButton()->click();
    EXPECT_EQ(view.content(), DiskHealthView::Content::disks);
    // Comparing pointers shows that the card is the same widget and was not rebuilt with equal
    // text when the read began.
    EXPECT_EQ(view.cards()[0], first);
    EXPECT_FALSE(view.refreshButton()->isEnabled());
    f.finishRead();
    EXPECT_TRUE(view.refreshButton()->isEnabled());

    // isVisibleTo() looks only at the widgets between the text and the view, so the state of the
    // window itself does not matter.
    EXPECT_FALSE(view.smartText()->isVisibleTo(&view));
    view.smartToggle()->click();
    EXPECT_TRUE(view.smartText()->isVisibleTo(&view));
}

TEST(DiskHealthView, SummaryAndTiles)
{
    // Sizes use decimal units: 1'000'204'886'016 bytes is 1.0002 TB and is shown as "1 TB".
    EXPECT_EQ(DiskCard::summary(nvmeDisk()), QStringLiteral("1 TB · Internal · SSD · NVMe"));
    EXPECT_EQ(DiskCard::summary(usbDisk()), QStringLiteral("64 GB · External · Hard disk · USB"));
    const QList<DiskCard::Tile> tiles = DiskCard::tiles(nvmeDisk());
    QStringList titles, values;
    for (const DiskCard::Tile& t : tiles) {
        titles << t.title;
        values << t.value;
    }
    // The order is part of the contract here, since the colour test below picks tiles by their
    // position.
    EXPECT_EQ(titles, (QStringList{"Temperature", "Lifetime left", "Data written", "Powered on", "Spare blocks",
                                   "Data errors", "Power cycles", "Unexpected power losses"}));
    // Lifetime left is 100 minus the 3 % used, and 12'345'678'900'000.7 bytes is 12.3457 TB,
    // rounded to 12.35. The hours are grouped as the default locale does it, so the expected text
    // is built with that locale too.
    EXPECT_EQ(values, (QStringList{"41 °C", "97%", "12.35 TB", QLocale().toString(1234) + " h", "100%", "0", "567",
                                   "12"}));
    EXPECT_TRUE(DiskCard::tiles(usbDisk()).isEmpty());
}

TEST(DiskHealthView, TileColoursAtTheirBounds)
{
    const QColor green = SystemColor::green(), orange = SystemColor::orange(), red = SystemColor::red();
    // Each pair stands on both sides of a bound: orange starts at 70 °C and at 80 % used, and
    // spare turns red when it equals its threshold of 10 but not at 11. With 130 % used, the
    // lifetime left stops at 0 % instead of falling to -30 %.
    struct Case {
        const char* name;
        std::function<void(NVMeHealthLog&)> edit;
        // Position in the list from tiles(): 0 is temperature, 1 lifetime left, 4 spare blocks and
        // 5 data errors.
        int tile;
        QString value;
        QColor tint;
    } cases[] = {
        {"69 °C", [](NVMeHealthLog& l) { l.temperatureCelsius = 69; }, 0, "69 °C", green},
        {"70 °C", [](NVMeHealthLog& l) { l.temperatureCelsius = 70; }, 0, "70 °C", orange},
        {"79 % used", [](NVMeHealthLog& l) { l.percentageUsed = 79; }, 1, "21%", green},
        {"80 % used", [](NVMeHealthLog& l) { l.percentageUsed = 80; }, 1, "20%", orange},
        {"over 100 % used", [](NVMeHealthLog& l) { l.percentageUsed = 130; }, 1, "0%", orange},
        {"spare at its threshold", [](NVMeHealthLog& l) { l.availableSpare = 10; }, 4, "10%", red},
        {"spare above it", [](NVMeHealthLog& l) { l.availableSpare = 11; }, 4, "11%", QColor::fromRgb(0x30B0C7)},
        {"one data error", [](NVMeHealthLog& l) { l.mediaErrors = 1; }, 5, "1", red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new disk for each case, so that edits do not add up.
        DiskInfo disk = nvmeDisk();
        c.edit(*disk.nvme);
        const DiskCard::Tile tile = DiskCard::tiles(disk)[c.tile];
        EXPECT_EQ(tile.value, c.value);
        EXPECT_EQ(tile.tint, c.tint);
    }
}

TEST(DiskHealthView, BadgePerOverallSeverity)
{
    using S = HealthSeverity;
    const struct {
        S overall;
        const char* text;
        const char* symbol;
    } cases[] = {
        {S::good, "Healthy", "checkmark.seal.fill"},
        {S::info, "Healthy", "checkmark.seal.fill"},
        {S::warning, "Needs attention", "exclamationmark.triangle.fill"},
        {S::critical, "Problem", "xmark.octagon.fill"},
    };
    for (const auto& c : cases) {
        // With the second argument left out, the badge is that of a disk with health data: good
        // gives "Healthy" and not "Unknown".
        EXPECT_EQ(DiskCard::badgeText(c.overall), QString::fromUtf8(c.text));
        EXPECT_EQ(DiskCard::badgeSymbol(c.overall), QString::fromUtf8(c.symbol));
    }
    // Without health data of the disk's own, good and info say nothing about
    // the drive: "Unknown" in grey; a warning about its space still shows.
    const QColor grey = QColor::fromRgb(0x8E8E93);
    const struct {
        S overall;
        const char* text;
        const char* symbol;
        QColor color;
    } unknownCases[] = {
        {S::good, "Unknown", "questionmark.circle.fill", grey},
        {S::info, "Unknown", "questionmark.circle.fill", grey},
        {S::warning, "Needs attention", "exclamationmark.triangle.fill", SystemColor::orange()},
        {S::critical, "Problem", "xmark.octagon.fill", SystemColor::red()},
    };
    for (const auto& c : unknownCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DiskCard::badgeText(c.overall, false), QString::fromUtf8(c.text));
        EXPECT_EQ(DiskCard::badgeSymbol(c.overall, false), QString::fromUtf8(c.symbol));
        // The colour follows the same rule as text and symbol, so a grey badge never carries a
        // warning.
        EXPECT_EQ(DiskCard::badgeColor(c.overall, false), c.color);
    }
    EXPECT_EQ(DiskCard::badgeColor(S::info), SystemColor::green());
    EXPECT_TRUE(SymbolIcon::isAvailable(QStringLiteral("questionmark.circle.fill")));

    // Health data is an NVMe log or a SMART verdict; "Not Supported" is none.
    DiskInfo usb = usbDisk();
    EXPECT_FALSE(DiskHealthAssessment::hasHealthData(usb));
    // A failing verdict counts as well: the question is whether the disk reports anything, not
    // whether the news is good.
    for (const char* status : {"Verified", "FAILING"}) {
        usb.smartStatus = QString::fromUtf8(status);
        EXPECT_TRUE(DiskHealthAssessment::hasHealthData(usb)) << status;
    }
    EXPECT_TRUE(DiskHealthAssessment::hasHealthData(nvmeDisk()));
    EXPECT_EQ(SeverityLook::of(S::critical), (SeverityLook{"xmark.octagon.fill", SystemColor::red()}));
    // Info is blue here but green on the badge checked above, because a card with nothing worse
    // than info still counts as healthy.
    EXPECT_EQ(SeverityLook::of(S::info), (SeverityLook{"info.circle.fill", SystemColor::blue()}));
}
