/*
 * Checks how byte counts are written for files, in steps of 1000, and for memory, in steps of
 * 1024. Digits and separators follow the locale passed in, or the interface language when none is
 * given; the words follow the interface language in both cases. That language is shared by the
 * whole process, so a test that changes it has to put English back.
 */
#include "Store/ByteCountFormatter.h"
#include "Store/Localization.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(ByteCountFormatter, FileStyleInEnglish)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        qint64 bytes;
        const char* expected;
    };
    // KB has no decimals, MB up to one and GB and above up to two, with trailing zeros dropped:
    // 1.204 GB becomes 1.2. A value that rounds up to 1000 moves to the next unit, so 999'999 is 1
    // MB and 999.96 MB is 1 GB.
    const Case cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'999, "1 MB"},
        {1'000'000, "1 MB"},
        {1'234'567, "1.2 MB"},
        {10'500'000, "10.5 MB"},
        {999'960'000, "1 GB"},
        {1'000'000'000, "1 GB"},
        {1'500'000'000, "1.5 GB"},
        {1'234'567'890, "1.23 GB"},
        {1'204'000'000, "1.2 GB"},
        {2'345'678'901'234, "2.35 TB"},
        {5'000'000'000'000'000, "5 PB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(formatFileBytes(c.bytes, english), QString::fromUtf8(c.expected));
    }
}

TEST(ByteCountFormatter, UsesTheLocalesDecimalSeparator)
{
    const QLocale bulgarian(QLocale::Bulgarian, QLocale::Bulgaria);
    EXPECT_EQ(formatFileBytes(1'234'567, bulgarian), QStringLiteral("1,2 MB"));
    EXPECT_EQ(formatFileBytes(1'234'567'890, bulgarian), QStringLiteral("1,23 GB"));
    EXPECT_EQ(formatFileBytes(1'000'000, bulgarian), QStringLiteral("1 MB"));
    // The word stays English because only the locale is Bulgarian here; this relies on English
    // being the loaded language.
    EXPECT_EQ(formatFileBytes(999, bulgarian), QStringLiteral("999 bytes"));
}

// The words follow the loaded interface language and, by default, so do the
// digits and separators.
TEST(ByteCountFormatter, SpeaksTheInterfaceLanguage)
{
    struct Case {
        const char* language;
        qint64 bytes;
        const char* file;
        const char* memory;
    };
    // The same count can differ by style: 1023 is past 1000 and so 1 KB as a file, but still below
    // 1024 as memory. Likewise 1'500'000 / 1024² is 1.43, written 1.4 MB.
    const Case cases[] = {
        {"en", 0, "Zero KB", "Zero KB"},
        {"en", 1, "1 byte", "1 byte"},
        {"en", 1023, "1 KB", "1,023 bytes"},
        {"en", 1000, "1 KB", "1,000 bytes"},
        {"en", -2, "-2 bytes", "-2 bytes"},
        {"en", 1'500'000, "1.5 MB", "1.4 MB"},
        {"en", 1'000'000'000'000, "1 TB", "931.32 GB"},
        {"bg", 0, "0 KB", "0 KB"},
        {"bg", 1, "1 байт", "1 байт"},
        {"bg", 1023, "1 KB", "1023 байта"},
        {"bg", 1000, "1 KB", "1000 байта"},
        {"bg", -2, "-2 байта", "-2 байта"},
        {"bg", 1'500'000, "1,5 MB", "1,4 MB"},
        {"bg", 1'000'000'000'000, "1 TB", "931,32 GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.bytes));
        Localization::loadLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(formatFileBytes(c.bytes), QString::fromUtf8(c.file));
        EXPECT_EQ(formatMemoryBytes(c.bytes), QString::fromUtf8(c.memory));
    }
    // Tests that run later in this process expect English words.
    Localization::loadLanguage(QStringLiteral("en"));
}
