/*
 * Tests turning file names from bytes into text and back without loss, even when the bytes are not
 * valid UTF-8.
 */
#include "Platform/NativeName.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(NativeName, EveryNameSurvivesTheTripThroughText)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        QString shown; // the text, with escaped bytes as U+DCxx
        bool escaped;
    };
    // A byte that is not part of valid UTF-8 becomes U+DC00 plus its value, so 0xff turns into
    // U+DCFF. The bytes ed b2 80 would decode to U+DC80, the very mark for a stray byte 80, so
    // they are escaped one by one. The overlong c0 af must not turn into a slash, which would also
    // encode back to a single byte.
    const Row rows[] = {
        {"ascii", "photo.jpg", QStringLiteral("photo.jpg"), false},
        {"utf-8", "\xd1\x81\xd0\xbd\xd0\xb8\xd0\xbc\xd0\xba\xd0\xb0.jpg", QStringLiteral(u"снимка.jpg"), false},
        {"outside the basic plane", "\xf0\x9f\x93\xb7", QStringLiteral(u"📷"), false},
        {"a stray byte", "photo\xff.jpg", QStringLiteral(u"photo\xdcff.jpg"), true},
        {"latin-1", "caf\xe9", QStringLiteral(u"caf\xdce9"), true},
        {"a cut sequence", "a\xd1", QStringLiteral(u"a\xdcd1"), true},
        {"an encoded surrogate", "\xed\xb2\x80", QStringLiteral(u"\xdced\xdcb2\xdc80"), true},
        {"an overlong slash", "\xc0\xaf", QStringLiteral(u"\xdcc0\xdcaf"), true},
        {"the replacement character itself", "\xef\xbf\xbd", QStringLiteral(u"\xfffd"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString text = NativeName::decode(row.bytes);
        EXPECT_EQ(text, row.shown);
        EXPECT_EQ(NativeName::encode(text), row.bytes);
        EXPECT_EQ(NativeName::hasEscapedBytes(text), row.escaped);
    }
    // Two different names never meet in one text.
    EXPECT_NE(NativeName::decode(QByteArray("photo\xff.jpg")), NativeName::decode(QByteArray("photo\xef\xbf\xbd.jpg")));
}
