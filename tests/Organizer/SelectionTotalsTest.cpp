/*
 * Checks a running count and byte total for a changing selection against hand-worked numbers. A
 * path index is built from the items by two callbacks, one giving the path and one the size or
 * footprint, and reset() takes it with the first selection. After that added() and removed() move
 * the totals one path at a time, while recount() works them out afresh from a whole selection.
 */
#include "Organizer/SelectionTotals.h"

#include <gtest/gtest.h>

#include <utility>

namespace velmora::app {

// Ticking names of one file (hard links) counts the file's blocks once; the
// bytes leave with its last name.
TEST(SelectionTotals, ChosenNamesOfOneFileCountItsBlocksOnce)
{
    // The two footprints differ in inode, so /d/a.pdf and /d/b.pdf are one file and /d/c.part is
    // another.
    const DiskFootprint linked{.allocatedBytes = 4096, .device = 1, .inode = 7, .links = 2};
    const DiskFootprint own{.allocatedBytes = 8192, .device = 1, .inode = 9, .links = 1};
    const QList<std::pair<QString, DiskFootprint>> items{{"/d/a.pdf", linked}, {"/d/b.pdf", linked}, {"/d/c.part", own}};
    SelectionTotals totals;
    totals.reset(SelectionTotals::index(
                     items, [](const auto& item) { return item.first; }, [](const auto& item) { return item.second; }),
                 {"/d/a.pdf"});
    struct Step {
        const char* name;
        QString path;
        bool chosen;
        qint64 count;
        qint64 bytes;
    };
    // The steps share one running total, so their order matters. From 4096, the second name adds 0
    // and the other file 8192, giving 12288.
    const Step steps[] = {
        {"second name", "/d/b.pdf", true, 2, 4096},   {"another file", "/d/c.part", true, 3, 12288},
        {"first name off", "/d/a.pdf", false, 2, 12288}, {"last name off", "/d/b.pdf", false, 1, 8192},
        {"unknown path", "/d/x", true, 1, 8192},
    };
    EXPECT_EQ(totals.count(), 1);
    EXPECT_EQ(totals.bytes(), 4096);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.chosen)
            totals.added(step.path);
        else
            totals.removed(step.path);
        EXPECT_EQ(totals.count(), step.count);
        EXPECT_EQ(totals.bytes(), step.bytes);
    }
    totals.recount({"/d/a.pdf", "/d/b.pdf", "/d/c.part"});
    EXPECT_EQ(totals.count(), 3);
    EXPECT_EQ(totals.bytes(), 12288);

    // Plain sizes: a path listed twice counts twice.
    const QList<std::pair<QString, qint64>> sizes{{"/m/x", 10}, {"/m/x", 5}, {"/m/y", 7}};
    // This reset replaces the footprint index: 10 + 5 + 7 = 22 bytes over three entries.
    totals.reset(SelectionTotals::index(
                     sizes, [](const auto& item) { return item.first; }, [](const auto& item) { return item.second; }),
                 {"/m/x", "/m/y"});
    EXPECT_EQ(totals.count(), 3);
    EXPECT_EQ(totals.bytes(), 22);
}

} // namespace velmora::app
