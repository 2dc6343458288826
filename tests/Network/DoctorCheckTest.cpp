/*
 * Pins the numbers, order and equality rules of the check results, and shows with eight racing
 * threads that a one-time flag can be claimed only once.
 */
#include "Network/DoctorCheck.h"
#include "Network/OnceFlag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace velmora;
using Status = DoctorCheck::Status;

TEST(DoctorCheck, StatusRawValuesAndOrder)
{
    EXPECT_EQ(fromRaw<Status>(0), Status::pass);
    EXPECT_EQ(fromRaw<Status>(3), Status::skipped);
    // Raw values outside 0 to 3 give an empty optional, so a caller has to handle an unknown
    // status.
    EXPECT_EQ(fromRaw<Status>(4), std::nullopt);
    EXPECT_EQ(fromRaw<Status>(-1), std::nullopt);
    EXPECT_GT(Status::skipped, Status::fail);
    EXPECT_GE(Status::warning, Status::warning);
    EXPECT_LT(Status::pass, Status::warning);
    EXPECT_LE(Status::fail, Status::skipped);
}

TEST(DoctorCheck, EqualityFieldByField)
{
    const DoctorCheck base{"dns", "DNS (name lookup)", Status::pass, "fine", std::nullopt};
    DoctorCheck emptyFix = base;
    // An optional that holds a null string still differs from std::nullopt, so an empty fix and no
    // fix count as two results.
    emptyFix.fix = QString();
    DoctorCheck otherTitle = base;
    otherTitle.title = "Name lookup";
    EXPECT_EQ(base, base);
    EXPECT_NE(base, emptyFix);
    EXPECT_NE(base, otherTitle);
}

TEST(OnceFlag, OnlyTheFirstOfRacingClaimsWins)
{
    OnceFlag flag;
    std::atomic<int> winners = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (flag.claim())
                ++winners;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(winners, 1);
    EXPECT_FALSE(flag.claim());
}
