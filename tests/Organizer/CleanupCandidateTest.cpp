/*
 * Checks the reasons and confidence levels attached to cleanup candidates, and then the candidate
 * value itself. Raw values must survive the round trip through their enum, and titles, labels and
 * detail sentences must have Bulgarian texts. The loaded language outlives a single test, so the
 * test that switches it to Bulgarian puts English back for the label checks that follow.
 */
#include "Organizer/CleanupCandidate.h"
#include "Store/Localization.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(CleanupReason, DecodesOnlyExactRawValues)
{
    EXPECT_EQ(fromRaw<CleanupReason>(QStringLiteral("oldArchiveInDownloads")), CleanupReason::oldArchiveInDownloads);
    EXPECT_EQ(position(CleanupReason::oldArchiveInDownloads), 8);
    // Matching is case-sensitive: one capital letter is enough to get no value.
    EXPECT_EQ(fromRaw<CleanupReason>(QStringLiteral("OldArchiveInDownloads")), std::nullopt);
    EXPECT_EQ(fromRaw<CleanupReason>(QString()), std::nullopt);

    const QList<CleanupReason> all = allCases<CleanupReason>();
    ASSERT_EQ(all.size(), 12);
    for (int i = 0; i < all.size(); ++i) {
        // Positions count from 0 in list order, so a case inserted in the middle shifts those
        // after it, including the 8 expected above.
        EXPECT_EQ(position(all[i]), i);
        EXPECT_EQ(fromRaw<CleanupReason>(toRaw(all[i])), all[i]);
    }
    EXPECT_EQ(toRaw(all.first()), QStringLiteral("duplicate"));
    EXPECT_EQ(toRaw(all.last()), QStringLiteral("largeUnused"));
}

TEST(CleanupReason, TitlesKeepTypographicCharactersWithoutTranslation)
{
    EXPECT_EQ(title(CleanupReason::numberedCopy), QStringLiteral("Numbered copies (“(1)”, “copy”)"));
    // The key names the Mac's installers; the English table names this system's.
    EXPECT_EQ(title(CleanupReason::oldInstaller), QStringLiteral("Old installers (.deb, .rpm, .AppImage, …)"));
    EXPECT_EQ(title(CleanupReason::oldArchiveInDownloads), QStringLiteral("Old archives in Downloads (.zip, .rar, …)"));
}

TEST(CleanupReason, EveryTitleAndLabelHasABulgarianText)
{
    const QHash<QString, QString> table = Localization::tableFor(QStringLiteral("bg"));
    // Titles and labels are looked at in Bulgarian: a key with a Linux
    // English wording is not its own English text.
    const QList<QString> bulgarian = table.values();
    // title() and label() take no language argument and use the loaded one, so the switch has to
    // come before the loops.
    Localization::loadLanguage(QStringLiteral("bg"));
    for (CleanupReason reason : allCases<CleanupReason>()) {
        SCOPED_TRACE(toRaw(reason).toStdString());
        EXPECT_TRUE(bulgarian.contains(title(reason)));
    }
    for (CleanupConfidence confidence : allCases<CleanupConfidence>()) {
        SCOPED_TRACE(toRaw(confidence));
        EXPECT_TRUE(bulgarian.contains(label(confidence)));
    }
    EXPECT_EQ(title(CleanupReason::oldInstaller), QStringLiteral("Стари инсталатори (.deb, .rpm, .AppImage, …)"));
    // Done before the ASSERT below, which can leave the test early and would otherwise leave
    // Bulgarian loaded for the next test.
    Localization::loadLanguage(QStringLiteral("en"));
    // The candidates' detail sentences.
    const char* const details[] = {
        "Incomplete download (.%@); it cannot be opened.",
        "Temporary lock file left behind by Microsoft Office.",
        "The file is empty (0 bytes).",
        "Installer last changed %@ days ago; the app is usually already installed. You can download it again if "
        "needed.",
        "A folder with the same name (%@) exists next to it, so it was probably already extracted.",
        "Archive in Downloads, last changed %@ days ago. If you already extracted or no longer need it, it can go.",
        "%@ video, not opened for %@ days.",
        "%@, not opened or changed for %@ days.",
        "In Downloads and not opened or changed for %@ days.",
        "Identical to %@ (that copy is kept).",
        "Looks like a copy of %@ in the same folder (the contents are not identical — compare before deleting).",
        "Looks like the same picture as %@%@ (kept: %@).",
        " in a lower resolution",
    };
    for (const char* key : details) {
        SCOPED_TRACE(key);
        const QString text = QString::fromUtf8(key);
        // Stops at a missing key, because looking it up would give an empty text and a misleading
        // placeholder count.
        ASSERT_TRUE(table.contains(text));
        // A translation has to keep the number of %@ slots: the sentence "Looks like the same
        // picture as %@%@ (kept: %@)." needs three in Bulgarian too.
        EXPECT_EQ(table.value(text).count(QStringLiteral("%@")), text.count(QStringLiteral("%@")));
    }
}

TEST(CleanupConfidence, RawValuesLabelsAndOrder)
{
    EXPECT_EQ(fromRaw<CleanupConfidence>(2), CleanupConfidence::high);
    // Raw values run from 0 to 2, so the nearest numbers outside, 3 and -1, must give no value
    // rather than an enum that matches no case.
    EXPECT_EQ(fromRaw<CleanupConfidence>(3), std::nullopt);
    EXPECT_EQ(fromRaw<CleanupConfidence>(-1), std::nullopt);
    EXPECT_EQ(allCases<CleanupConfidence>(),
              (QList<CleanupConfidence>{CleanupConfidence::low, CleanupConfidence::medium, CleanupConfidence::high}));
    EXPECT_EQ(label(CleanupConfidence::low), QStringLiteral("Review"));
    EXPECT_EQ(label(CleanupConfidence::medium), QStringLiteral("Probably safe"));
    EXPECT_EQ(label(CleanupConfidence::high), QStringLiteral("Safe"));

    EXPECT_LT(CleanupConfidence::low, CleanupConfidence::medium);
    EXPECT_LT(CleanupConfidence::medium, CleanupConfidence::high);
    // The order is strict, as std::sort requires of a comparison: a level is not below itself.
    EXPECT_FALSE(CleanupConfidence::high < CleanupConfidence::high);
    EXPECT_GE(CleanupConfidence::high, CleanupConfidence::high);
}

TEST(CleanupCandidate, EqualityCoversEveryFieldWhileIdIsThePath)
{
    const ScannedFile file(QStringLiteral("/h/a.txt"), 3, FileCategory::documents, std::nullopt, std::nullopt,
                           QStringLiteral("/h"), QStringLiteral("/h"), false);
    const CleanupCandidate a{file, CleanupReason::emptyFile, CleanupConfidence::medium, QStringLiteral("one"),
                             std::nullopt, std::nullopt, std::nullopt};
    CleanupCandidate b = a;
    EXPECT_EQ(a, b);
    // From here on the two differ in the detail alone. That makes them unequal, yet the id stays
    // the same because it comes from the file's path.
    b.detail = QStringLiteral("two");
    EXPECT_NE(a, b);
    // Without a footprint the file counts its size as a file of its own.
    EXPECT_EQ(a.space(), DiskFootprint::ofSize(3));
    EXPECT_EQ(a.id(), b.id());
    EXPECT_EQ(a.id(), QStringLiteral("/h/a.txt"));
}
