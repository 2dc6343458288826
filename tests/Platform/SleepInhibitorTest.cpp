/*
 * Checks that a sleep inhibitor takes a lock from a fake logind on a private bus and keeps the
 * descriptor open until its scope ends, it is released early or an exception unwinds it. Without a
 * bus, or with one on which nothing answers, construction still succeeds and the inhibitor is
 * simply not held.
 */
#include "Platform/SleepInhibitor.h"

#include "Support/PrivateBus.h"
#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velmora;
using namespace velmora::test;

TEST(SleepInhibitor, HoldsLogindsDescriptorUntilEveryWayOut)
{
    TestFolder folder;
    PrivateBus bus(folder.path(), "DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_FALSE(bus.address().isEmpty());
    FakeLoginManager logind(bus.address());

    {
        SleepInhibitor held(QStringLiteral("Scanning for temporary files"));
        ASSERT_TRUE(held.isHeld());
        EXPECT_EQ(logind.calls(), QStringList{QStringLiteral("sleep:idle|Quenfold|Scanning for temporary files|block")});
        EXPECT_FALSE(logind.lastLockClosed());
        // Moving hands the lock on: the descriptor stays open and is closed when the moved-to
        // object goes at the end of the scope.
        SleepInhibitor moved = std::move(held);
        EXPECT_FALSE(logind.lastLockClosed());
    }
    // The stand-in's copy in its sent reply goes a moment later, on its own thread.
    const auto closed = [&] { return waitFor([&] { return logind.lastLockClosed(); }); };
    EXPECT_TRUE(closed()); // success: the scope ends

    SleepInhibitor released(QStringLiteral("Moving temporary files to the Trash"));
    EXPECT_FALSE(logind.lastLockClosed());
    released.release(); // cancel: given up early
    EXPECT_FALSE(released.isHeld());
    EXPECT_TRUE(closed());

    try {
        SleepInhibitor failing(QStringLiteral("Analyzing files"));
        EXPECT_FALSE(logind.lastLockClosed());
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(closed()); // error: unwound
    // Three constructions made three calls; the move asked for no lock of its own.
    EXPECT_EQ(logind.calls().size(), 3);
}

TEST(SleepInhibitor, WithoutLogindOrBusHoldsNothing)
{
    TestFolder folder;
    {
        PrivateBus bus(folder.path(), "DBUS_SYSTEM_BUS_ADDRESS");
        ASSERT_FALSE(bus.address().isEmpty());
        EXPECT_FALSE(SleepInhibitor(QStringLiteral("nobody answers")).isHeld());
    }
    // No socket exists at this path, so the connection itself fails, unlike above, where the bus
    // runs but has no login manager.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + folder.file(QStringLiteral("no-bus")).toUtf8());
    EXPECT_FALSE(SleepInhibitor(QStringLiteral("no bus")).isHeld());
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}
