/*
 * Checks what happens when scanned items are moved to the trash after the disk may have changed.
 * Tests create aged files, obtain items through evaluate(), alter the disk or the cleaner's
 * limits, then pass the items to moveToTrash() and compare the outcomes. Items have to be taken
 * before the alteration, since they carry the state that the removal compares against. Most cases
 * use a recording trash that can be told to fail; two use SystemTrash and read the resulting
 * files.
 */
#include "CleaningSupport.h"

#include "Platform/SystemTrash.h"
#include "Store/FileErrorMapper.h"
#include "Support/TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Gives each test its own folder tree, log, recording trash and reference time. Files to be
// cleaned live below "area", which leaves room beside it for places that are not authorized.
class TempFileRemovalTest : public ::testing::Test {
protected:
    TestFolder folder;
    // Mutable because the const helpers below hand this log to the cleaners they build, and those
    // write to it.
    mutable DiagnosticsLog log{100, LogLevel::debug, false};
    std::shared_ptr<RecordingTrash> trash = std::make_shared<RecordingTrash>();
    // A little ahead of the clock: folders made or changed during the test
    // must not look changed in the future.
    QDateTime now = QDateTime::currentDateTimeUtc().addSecs(3);

    QString area(const QString& relative = {}) const
    {
        return folder.file(QStringLiteral("area") + (relative.isEmpty() ? QString() : u'/' + relative));
    }
    // The age is counted back from the fixture's "now" and not from the real clock, so it is exact
    // for any call that is given the same "now".
    QString oldFile(const QString& relative, qint64 ageSeconds = 30 * kDay)
    {
        const QString path = folder.write(QStringLiteral("area/") + relative, "x");
        setAge(path, now, ageSeconds);
        return path;
    }
    // An empty list stands for the default root, so this helper cannot build a cleaner without
    // roots.
    TempFileCleaner cleaner(QStringList roots = {}) const
    {
        return makeCleaner(roots.isEmpty() ? QStringList{area()} : roots, folder.home(), log, trash);
    }
    // Produces the item as a scan would see it now. If the file is not offered, the failure is
    // recorded and an item with only the path comes back, so the test goes on without reading an
    // empty optional.
    TempFileItem scanned(const QString& path) const
    {
        const auto verdict = cleaner().evaluate(path, now);
        EXPECT_EQ(verdict.kind(), TempFileCleaner::Evaluation::Kind::offered) << path.toStdString();
        TempFileItem unknown;
        unknown.path = path;
        return verdict.item().value_or(unknown);
    }
};

OrganizerItemStatus skipped(const char* reason)
{
    return OrganizerItemStatus::skipped(QString::fromLatin1(reason));
}

} // namespace

TEST_F(TempFileRemovalTest, EverySkipReasonOnDiskInInputOrder)
{
    // All eight items are taken while their files still qualify. The steps after this block then
    // spoil six of them in different ways.
    const TempFileItem good = scanned(oldFile(QStringLiteral("good.tmp")));
    const TempFileItem gone = scanned(oldFile(QStringLiteral("gone.tmp")));
    const TempFileItem rewritten = scanned(oldFile(QStringLiteral("rewritten.tmp")));
    const TempFileItem dsStore = scanned(oldFile(QStringLiteral("sub/.DS_Store"), 3 * kDay));
    const TempFileItem cache = scanned(folder.mkdir(QStringLiteral("area/p/__pycache__")));
    const TempFileItem swapped = scanned(oldFile(QStringLiteral("moved/x.tmp")));
    const TempFileItem outside = scanned(oldFile(QStringLiteral("other/y.tmp")));
    const TempFileItem kindChanged = scanned(oldFile(QStringLiteral("k.log"), 30 * kDay));

    ASSERT_TRUE(QFile::remove(gone.path));
    // The file is now one minute old, too recent for a .tmp file. It therefore fails the renewed
    // evaluation and is not reported as merely changed.
    setAge(rewritten.path, now, 60);
    setAge(dsStore.path, now, kDay); // still offered (no age limit) but changed
    // New content inside a cache folder must not block its removal: the expected outcome for this
    // item is still done.
    folder.write(QStringLiteral("area/p/__pycache__/new.pyc"), "grown");
    // The folder on the way becomes a link to a copy of it.
    ASSERT_TRUE(QDir().rename(area(QStringLiteral("moved")), area(QStringLiteral("moved-real"))));
    // The link points to a folder that is itself inside the area, and the item is refused all the
    // same: a link on the way to the file is enough.
    makeLink(area(QStringLiteral("moved-real")), area(QStringLiteral("moved")));
    // "k.log" becomes a folder of that name: another kind of entry.
    ASSERT_TRUE(QFile::remove(kindChanged.path));
    folder.mkdir(QStringLiteral("area/k.log"));

    // The removal's cleaner no longer authorises "other".
    TempFileCleaner narrower(DirectoryAuthorizer({area()}, QStringList{area(QStringLiteral("other"))}), {},
                             folder.home(), std::nullopt, trash, log);
    // The refused "outside" item stands first and the good one second, which shows that a refusal
    // does not end the run and that outcomes follow this order.
    const QList<TempFileItem> items{outside, good, gone, rewritten, dsStore, cache, swapped, kindChanged};
    // Drops whatever was logged up to here, so that the single entry expected below can only come
    // from the removal.
    log.clear();
    const QList<OrganizerItemOutcome> outcomes = narrower.moveToTrash(items, now);

    const QList<OrganizerItemOutcome> expected{
        {outside.path, skipped("outside the authorized folders")},
        {good.path, OrganizerItemStatus::done()},
        {gone.path, skipped("no longer a safe temporary item (changed, in use or gone)")},
        {rewritten.path, skipped("no longer a safe temporary item (changed, in use or gone)")},
        {dsStore.path, skipped("changed since the scan")},
        {cache.path, OrganizerItemStatus::done()},
        {swapped.path, skipped("outside the authorized folders")},
        {kindChanged.path, skipped("no longer a safe temporary item (changed, in use or gone)")},
    };
    EXPECT_EQ(outcomes, expected);
    // Only the two items reported as done may have reached the trash, in input order. This catches
    // a skip that is reported but not obeyed.
    EXPECT_EQ(trash->trashed(), (QStringList{good.path, cache.path}));
    ASSERT_EQ(log.entries().size(), 1);
    EXPECT_EQ(log.entries().constFirst().message, QStringLiteral("Moved 2 of 8 temporary/cache item(s) to the Trash"));
}

TEST_F(TempFileRemovalTest, ProtectedPathAndForeignOwner)
{
    const TempFileItem item = scanned(oldFile(QStringLiteral("prot/a.tmp")));
    // The same area is authorized as during the scan, but "prot" is now on the protected list.
    // Protection wins over authorization and gives the same reason as a path outside the folders.
    TempFileCleaner guarded(DirectoryAuthorizer({area()}), {}, folder.home(), QStringList{area(QStringLiteral("prot"))},
                            trash, log);
    EXPECT_EQ(guarded.moveToTrash({item}, now),
              (QList<OrganizerItemOutcome>{{item.path, skipped("outside the authorized folders")}}));

    // The protected path above is checked for every user. Only the ownership half below depends on
    // being root.
    if (!isRoot())
        GTEST_SKIP() << "needs root to give a file to another user";
    // lchown changes the entry itself and would not follow a link. Path, content and modification
    // time stay as scanned, so the owner is what makes the next removal refuse the item.
    ASSERT_EQ(::lchown(QFile::encodeName(item.path).constData(), 65534, 65534), 0);
    EXPECT_EQ(cleaner().moveToTrash({item}, now),
              (QList<OrganizerItemOutcome>{
                  {item.path, skipped("no longer a safe temporary item (changed, in use or gone)")}}));
    EXPECT_TRUE(trash->trashed().isEmpty());
}

TEST_F(TempFileRemovalTest, FailingTrashCancelAndEmptyList)
{
    const TempFileItem a = scanned(oldFile(QStringLiteral("a.tmp")));
    const TempFileItem b = scanned(oldFile(QStringLiteral("b.tmp")));
    // The recording trash refuses this one path. The second item must still be moved, since a
    // failure belongs to its item and not to the run.
    trash->failing = {a.path};
    const QList<OrganizerItemOutcome> outcomes = cleaner().moveToTrash({a, b}, now);
    ASSERT_EQ(outcomes.size(), 2);
    // The failure text is compared with the mapped message for EACCES on this path, so the
    // user-facing wording is not repeated here.
    EXPECT_EQ(outcomes[0].status,
              OrganizerItemStatus::failed(FileErrorMapper::mapPOSIX(EACCES, a.path).errorDescription()));
    EXPECT_EQ(outcomes[1].status, OrganizerItemStatus::done());

    std::stop_source stop;
    // The stop is requested before the call, so even the first item must come back as cancelled.
    // The list still holds one outcome per item.
    stop.request_stop();
    log.clear();
    const QList<OrganizerItemOutcome> cancelled = cleaner().moveToTrash({a, b}, now, stop.get_token());
    EXPECT_EQ(cancelled, (QList<OrganizerItemOutcome>{{a.path, OrganizerItemStatus::cancelled()},
                                                      {b.path, OrganizerItemStatus::cancelled()}}));
    // A cancelled run writes its summary too, counting 0 moved out of 2 requested.
    EXPECT_EQ(log.entries().constLast().message, QStringLiteral("Moved 0 of 2 temporary/cache item(s) to the Trash"));

    log.clear();
    // An empty list is not an error: there are no outcomes, but the summary line is still logged.
    EXPECT_TRUE(cleaner().moveToTrash({}, now).isEmpty());
    EXPECT_EQ(log.entries().constLast().message, QStringLiteral("Moved 0 of 0 temporary/cache item(s) to the Trash"));
}

TEST_F(TempFileRemovalTest, RealTrashKeepsTheFileAndItsInfo)
{
    // The space in the name matters: the stored file keeps it, while the info file must hold it
    // percent-encoded as "real%20trash.tmp".
    const TempFileItem item = scanned(oldFile(QStringLiteral("real trash.tmp")));
    TempFileCleaner real(DirectoryAuthorizer({area()}), {}, folder.home(), std::nullopt,
                         std::make_shared<SystemTrash>(), log);
    EXPECT_EQ(real.moveToTrash({item}, now), (QList<OrganizerItemOutcome>{{item.path, OrganizerItemStatus::done()}}));
    EXPECT_FALSE(QFileInfo::exists(item.path));
    const QString trashHome = folder.home() + QStringLiteral("/.local/share/Trash");
    EXPECT_EQ(contents(trashHome + QStringLiteral("/files/real trash.tmp")), QByteArray("x"));
    const QByteArray info = contents(trashHome + QStringLiteral("/info/real trash.tmp.trashinfo"));
    // Slashes are exempt from the encoding, so the path stays readable as a path. The text is
    // searched for rather than compared whole because the file holds other lines as well.
    EXPECT_TRUE(info.contains("Path=" + QUrl::toPercentEncoding(item.path, "/"))) << info.toStdString();
}

TEST_F(TempFileRemovalTest, AFolderSwappedForALinkBetweenTheChecksAndTheMoveLeadsNowhere)
{
    const QString outside = folder.mkdir(QStringLiteral("outside"));
    // Both files are called old.tmp but hold different bytes, "outside" here and "x" in the
    // scanned one. The contents therefore tell which of them was moved.
    folder.write(QStringLiteral("outside/old.tmp"), "outside");
    const TempFileItem item = scanned(oldFile(QStringLiteral("sub/old.tmp")));
    TempFileCleaner real(DirectoryAuthorizer({area()}), {}, folder.home(), std::nullopt,
                         std::make_shared<SystemTrash>(), log);
    // The hook swaps the folder at the last moment: "sub" becomes "sub.real" and a link to
    // "outside" takes its name. From then on the scanned path leads to the wrong file.
    real.setBeforeChange([&](const QString&) {
        const QString sub = area(QStringLiteral("sub"));
        ASSERT_EQ(::rename(QFile::encodeName(sub).constData(), QFile::encodeName(sub + QStringLiteral(".real")).constData()), 0);
        makeLink(outside, sub);
    });
    // The outcome is still done, because the move has to act on the file that was checked, now in
    // "sub.real", and not look its path up again.
    EXPECT_EQ(real.moveToTrash({item}, now), (QList<OrganizerItemOutcome>{{item.path, OrganizerItemStatus::done()}}));
    EXPECT_EQ(contents(outside + QStringLiteral("/old.tmp")), QByteArray("outside"));
    EXPECT_EQ(contents(folder.home() + QStringLiteral("/.local/share/Trash/files/old.tmp")), QByteArray("x"));
}
