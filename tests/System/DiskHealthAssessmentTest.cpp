/*
 * Checks the rules that turn a disk's SMART status, NVMe health log, free space and an earlier
 * sample into a list of findings with severities. Most tests start from one healthy disk, change a
 * value or two and look for a finding by the start of its title, with values placed on both sides
 * of a limit. The current time is passed in, so the age of a sample is exact and no result depends
 * on the clock. The last tests cover the JSON form of samples and severities.
 */
#include "Store/JsonCoding.h"
#include "System/DiskHealthAssessment.h"

#include <gtest/gtest.h>

using namespace velmora;
using S = HealthSeverity;

namespace {

// A fixed time in UTC keeps day counts free of daylight saving shifts.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// A healthy NVMe disk: 40 °C, 5 % used, spare 100 over 10, no errors.
DiskInfo nvmeDisk()
{
    DiskInfo disk;
    disk.bsdName = QStringLiteral("nvme0n1");
    disk.model = QStringLiteral("SSD");
    disk.smartStatus = QStringLiteral("Not Supported");
    disk.sizeBytes = 1'000'000'000'000;
    NVMeHealthLog log;
    log.temperatureCelsius = 40;
    log.percentageUsed = 5;
    log.availableSpare = 100;
    log.availableSpareThreshold = 10;
    disk.nvme = log;
    return disk;
}

// Builds the earlier sample that a disk is compared with, dated by its age in seconds. A negative
// age puts it in the future, as after a clock that was set back. The temperature of 40 and the
// zero for bytes written are fillers.
DiskHealthSample sampleAt(qint64 secondsBefore, int percentUsed, quint64 mediaErrors = 0)
{
    return DiskHealthSample{kNow.addSecs(-secondsBefore), QStringLiteral("k"), percentUsed, mediaErrors, 40, 0};
}

QStringList titles(const QList<HealthFinding>& findings)
{
    QStringList result;
    for (const HealthFinding& f : findings)
        result << f.title;
    return result;
}

// Returns the first finding whose title starts with the prefix, or null. The pointer leads into
// the given list, so the list must outlive it: a call on a temporary may only be compared with
// null in the same statement, and a caller that reads the finding keeps the list in a variable.
const HealthFinding* find(const QList<HealthFinding>& findings, const QString& prefix)
{
    for (const HealthFinding& f : findings) {
        if (f.title.startsWith(prefix))
            return &f;
    }
    return nullptr;
}

} // namespace

TEST(DiskHealthAssessment, SmartStatusAndNoData)
{
    // This disk has no NVMe log, so the SMART text alone decides. A text the rules don't know,
    // such as "Odd", gives no finding, not even the one about missing data.
    DiskInfo disk;
    disk.smartStatus = QStringLiteral("FAILING");
    auto findings = DiskHealthAssessment::evaluate(disk, std::nullopt, std::nullopt, kNow);
    ASSERT_EQ(findings.size(), 1);
    EXPECT_EQ(findings[0].severity, S::critical);
    EXPECT_EQ(findings[0].title, "The disk reports it is failing");
    disk.smartStatus = QStringLiteral("Verified");
    findings = DiskHealthAssessment::evaluate(disk, std::nullopt, std::nullopt, kNow);
    EXPECT_EQ(titles(findings), QStringList{"SMART status: Verified"});
    disk.smartStatus = QStringLiteral("Not Supported");
    findings = DiskHealthAssessment::evaluate(disk, std::nullopt, std::nullopt, kNow);
    EXPECT_EQ(titles(findings), QStringList{"No health data from this disk"});
    disk.smartStatus = QStringLiteral("Odd");
    EXPECT_TRUE(DiskHealthAssessment::evaluate(disk, std::nullopt, std::nullopt, kNow).isEmpty());
}

TEST(DiskHealthAssessment, RuleBoundaries)
{
    // Each row changes a healthy log to sit on or beside a limit. Heat warns from 70 and is
    // critical from 80, wear does so from 80 and 100. A spare of 10 meets its threshold of 10 and
    // is critical, 11 is not, and a threshold of zero turns that rule off. Power losses must
    // exceed a fifth of the power cycles: 21 of 100 is reported, 20 is not, and with no cycles
    // counted nothing is.
    struct Case {
        const char* name;
        std::function<void(NVMeHealthLog&)> change;
        const char* title; // prefix of the finding looked for
        std::optional<S> severity; // none: no such finding
    } cases[] = {
        {"temperature 69", [](NVMeHealthLog& l) { l.temperatureCelsius = 69; }, "Temperature is normal (69", S::good},
        {"temperature 70", [](NVMeHealthLog& l) { l.temperatureCelsius = 70; }, "The drive is warm (70", S::warning},
        {"temperature 79", [](NVMeHealthLog& l) { l.temperatureCelsius = 79; }, "The drive is warm (79", S::warning},
        {"temperature 80", [](NVMeHealthLog& l) { l.temperatureCelsius = 80; }, "The drive is too hot (80",
         S::critical},
        {"temperature bit", [](NVMeHealthLog& l) { l.criticalWarning = 0x02; }, "The drive is too hot (40 °C)",
         S::critical},
        {"spare bit", [](NVMeHealthLog& l) { l.criticalWarning = 0x01; }, "Spare capacity is running out",
         S::critical},
        {"reliability bit", [](NVMeHealthLog& l) { l.criticalWarning = 0x04; }, "Reliability is degraded",
         S::critical},
        {"read-only bit", [](NVMeHealthLog& l) { l.criticalWarning = 0x08; }, "The drive is in read-only mode",
         S::critical},
        {"backup bit acts on nothing", [](NVMeHealthLog& l) { l.criticalWarning = 0x10; }, "Spare capacity",
         std::nullopt},
        {"wear 79", [](NVMeHealthLog& l) { l.percentageUsed = 79; }, "Wear is low (79% used)", S::good},
        {"wear 80", [](NVMeHealthLog& l) { l.percentageUsed = 80; }, "Wear is high (80% used)", S::warning},
        {"wear 100", [](NVMeHealthLog& l) { l.percentageUsed = 100; }, "Rated lifetime reached (100% used)",
         S::critical},
        {"spare at threshold", [](NVMeHealthLog& l) { l.availableSpare = 10; }, "Spare blocks below", S::critical},
        {"spare above threshold", [](NVMeHealthLog& l) { l.availableSpare = 11; }, "Spare blocks below",
         std::nullopt},
        {"threshold zero", [](NVMeHealthLog& l) { l.availableSpare = 0; l.availableSpareThreshold = 0; },
         "Spare blocks below", std::nullopt},
        {"errors without previous", [](NVMeHealthLog& l) { l.mediaErrors = 5; }, "5 data integrity", S::warning},
        {"unsafe 21 of 100", [](NVMeHealthLog& l) { l.unsafeShutdowns = 21; l.powerCycles = 100; },
         "Many unexpected power losses (21)", S::info},
        {"unsafe 20 of 100", [](NVMeHealthLog& l) { l.unsafeShutdowns = 20; l.powerCycles = 100; },
         "Many unexpected", std::nullopt},
        {"unsafe without cycles", [](NVMeHealthLog& l) { l.unsafeShutdowns = 5; }, "Many unexpected", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh disk for each row keeps one change from leaking into the next.
        DiskInfo disk = nvmeDisk();
        c.change(*disk.nvme);
        const auto findings = DiskHealthAssessment::evaluate(disk, std::nullopt, std::nullopt, kNow);
        const HealthFinding* f = find(findings, QString::fromUtf8(c.title));
        if (!c.severity) {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        // Stops before the null pointer is read, and prints the titles that were found instead.
        ASSERT_NE(f, nullptr) << titles(findings).join(" | ").toStdString();
        EXPECT_EQ(f->severity, *c.severity);
    }
    const auto low = DiskHealthAssessment::evaluate(nvmeDisk(), std::nullopt, std::nullopt, kNow);
    // 5% used leaves 100 - 5 = 95.
    EXPECT_EQ(find(low, "Wear is low")->detail, "About 95% of the rated lifetime is left.");
}

TEST(DiskHealthAssessment, ErrorsAndWearAgainstThePreviousSample)
{
    DiskInfo disk = nvmeDisk();
    // The log's error count is a running total. Five errors now and five before are old news and
    // stay a warning; five after three means two new ones, which is critical.
    disk.nvme->mediaErrors = 5;
    auto findings = DiskHealthAssessment::evaluate(disk, std::nullopt, sampleAt(86400, 5, 5), kNow);
    EXPECT_EQ(find(findings, "5 data integrity")->severity, S::warning);
    findings = DiskHealthAssessment::evaluate(disk, std::nullopt, sampleAt(86400, 5, 3), kNow);
    EXPECT_EQ(find(findings, "5 data integrity")->severity, S::critical);
    EXPECT_TRUE(find(findings, "5 data integrity")->detail.startsWith("New errors appeared"));

    DiskInfo worn = nvmeDisk();
    // Three points in 30 days, from 10 to 13, are reported as fast wear. The same rise against a
    // sample 46 days old is not, and two points in 30 days are too few. A sample dated one hour
    // ahead still counts.
    worn.nvme->percentageUsed = 13;
    EXPECT_NE(find(DiskHealthAssessment::evaluate(worn, std::nullopt, sampleAt(30 * 86400, 10), kNow), "Wearing"),
              nullptr);
    EXPECT_EQ(find(DiskHealthAssessment::evaluate(worn, std::nullopt, sampleAt(46 * 86400, 10), kNow), "Wearing"),
              nullptr);
    EXPECT_NE(find(DiskHealthAssessment::evaluate(worn, std::nullopt, sampleAt(-3600, 10), kNow), "Wearing"),
              nullptr);
    worn.nvme->percentageUsed = 12;
    EXPECT_EQ(find(DiskHealthAssessment::evaluate(worn, std::nullopt, sampleAt(30 * 86400, 10), kNow), "Wearing"),
              nullptr);
    // An edited history with an extreme percentage must not overflow.
    worn.nvme->percentageUsed = 255;
    // 255 minus the smallest int is 2147483903, which is more than a 32-bit int can hold, so the
    // difference needs a wider type.
    DiskHealthSample edited = sampleAt(30 * 86400, std::numeric_limits<int>::min());
    EXPECT_NE(find(DiskHealthAssessment::evaluate(worn, std::nullopt, edited, kNow), "Wearing"), nullptr);
}

TEST(DiskHealthAssessment, RemainingLife)
{
    DiskInfo disk = nvmeDisk();
    disk.nvme->percentageUsed = 10;
    // 0.01 points a day: 10 points over 1,000 days.
    auto findings = DiskHealthAssessment::evaluate(disk, std::nullopt, sampleAt(1000 * 86400, 0), kNow);
    // The 90 points left at 0.01 a day last 9,000 days, about 24.6 years. Beyond 15 years the text
    // gives no exact figure.
    const HealthFinding* life = find(findings, "Estimated remaining life");
    ASSERT_NE(life, nullptr);
    EXPECT_EQ(life->severity, S::info);
    EXPECT_EQ(life->detail, "More than 15 years at your current usage. This is an estimate from the drive's wear "
                            "rate, not a guarantee.");
    // Ten points in 20 days are 0.5 a day. The 50 points left last 100 days, or 0.27 years, shown
    // as 0.3 and raised to a warning.
    disk.nvme->percentageUsed = 50;
    findings = DiskHealthAssessment::evaluate(disk, std::nullopt, sampleAt(20 * 86400, 40), kNow);
    life = find(findings, "Estimated remaining life");
    ASSERT_NE(life, nullptr);
    EXPECT_EQ(life->severity, S::warning);
    EXPECT_TRUE(life->detail.startsWith("About 0.3 years at your current usage. "));
    // At 100 nothing is left to estimate, so the finding is dropped. At 99 one point remains and
    // the estimate is still given.
    disk.nvme->percentageUsed = 100;
    EXPECT_EQ(find(DiskHealthAssessment::evaluate(disk, std::nullopt, sampleAt(20 * 86400, 40), kNow),
                   "Estimated"),
              nullptr);
    disk.nvme->percentageUsed = 99;
    EXPECT_NE(find(DiskHealthAssessment::evaluate(disk, std::nullopt, sampleAt(20 * 86400, 40), kNow),
                   "Estimated"),
              nullptr);
}

TEST(DiskHealthAssessment, WearPerDayBranches)
{
    using DiskHealthAssessment::wearPerDay;
    // Without a baseline the rate is the percentage used divided by an eighth of the last
    // argument, which must be above 48: for 49 that is 2 / 6.125. With a baseline, 10 to 12 over
    // 20 days gives 0.1. If the percentage has not risen since, the fallback applies again, 10 /
    // (80 / 8). Nothing used gives no rate.
    EXPECT_EQ(wearPerDay(std::nullopt, kNow, 2, 48), std::nullopt);
    EXPECT_DOUBLE_EQ(*wearPerDay(std::nullopt, kNow, 2, 49), 2 / 6.125);
    EXPECT_DOUBLE_EQ(*wearPerDay(std::make_pair(kNow.addDays(-20), qint64(10)), kNow, 10, 80), 10 / 10.0);
    EXPECT_DOUBLE_EQ(*wearPerDay(std::make_pair(kNow.addDays(-20), qint64(10)), kNow, 12, 80), 0.1);
    EXPECT_EQ(wearPerDay(std::make_pair(kNow.addDays(-14), qint64(10)), kNow, 0, 80), std::nullopt);
}

TEST(DiskHealthAssessment, FreeSpaceSortingAndOverall)
{
    // The unknown status adds no finding, so the titles show the free space rule alone. Of 1000
    // bytes, 100 free is fine, 50 is low and 49 is almost full. A size of zero turns the rule off,
    // as no share can be worked out.
    DiskInfo disk;
    disk.smartStatus = QStringLiteral("odd");
    disk.sizeBytes = 1000;
    EXPECT_EQ(titles(DiskHealthAssessment::evaluate(disk, 50, std::nullopt, kNow)),
              QStringList{"Free space is getting low"});
    EXPECT_TRUE(DiskHealthAssessment::evaluate(disk, 100, std::nullopt, kNow).isEmpty());
    EXPECT_EQ(titles(DiskHealthAssessment::evaluate(disk, 49, std::nullopt, kNow)),
              QStringList{"The disk is almost full"});
    disk.sizeBytes = 0;
    EXPECT_TRUE(DiskHealthAssessment::evaluate(disk, 0, std::nullopt, kNow).isEmpty());

    DiskInfo bad = nvmeDisk();
    bad.smartStatus = QStringLiteral("Verified");
    // 0x05 sets two bits, 0x01 for spare capacity and 0x04 for reliability, and each gives its own
    // finding. Critical findings come before the good ones.
    bad.nvme->criticalWarning = 0x05;
    const auto findings = DiskHealthAssessment::evaluate(bad, std::nullopt, std::nullopt, kNow);
    EXPECT_EQ(titles(findings), (QStringList{"Spare capacity is running out", "Reliability is degraded",
                                             "SMART status: Verified", "Temperature is normal (40 °C)",
                                             "Wear is low (5% used)"}));
    EXPECT_EQ(DiskHealthAssessment::overall(findings), S::critical);
    // The overall result is the worst severity wherever it stands in the list, and an empty list
    // counts as good.
    EXPECT_EQ(DiskHealthAssessment::overall({}), S::good);
    EXPECT_EQ(DiskHealthAssessment::overall({{S::info, "a", "", {}}, {S::warning, "b", "", {}}, {S::good, "c", "", {}}}),
              S::warning);
}

TEST(DiskHealthSample, JsonRoundTripAndMissingKey)
{
    const DiskHealthSample sample = sampleAt(0, 7, 2);
    const QJsonObject object = sample.toJson();
    // QJsonObject returns its keys sorted, so this list is alphabetical and not in field order. A
    // missing key must throw instead of being read as zero.
    EXPECT_EQ(object.keys(), (QStringList{"bytesWritten", "date", "key", "mediaErrors", "percentUsed",
                                          "temperature"}));
    EXPECT_EQ(DiskHealthSample::fromJson(object), sample);
    QJsonObject missing = object;
    missing.remove("bytesWritten");
    EXPECT_THROW(DiskHealthSample::fromJson(missing), DecodingError);
}

TEST(HealthSeverity, RawValuesAndDecoding)
{
    // The numbers are the JSON form of a severity, so renumbering the enum would change the
    // meaning of saved data. 4 and -1 lie just outside the valid range.
    EXPECT_EQ(toRaw(S::critical), 3);
    EXPECT_EQ(healthSeverityFromJson(QJsonValue(2)), S::warning);
    EXPECT_THROW(healthSeverityFromJson(QJsonValue(4)), DecodingError);
    EXPECT_THROW(healthSeverityFromJson(QJsonValue(-1)), DecodingError);
    EXPECT_LT(S::info, S::warning);
}
