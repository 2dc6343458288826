/*
 * Checks that PropertyList::parse turns binary and XML lists into the same kinds of QVariant, and
 * that damaged input ends in a PropertyListError with a definite reason. One binary fixture serves
 * both as the good case and, with single bytes changed, as several damaged ones. Smaller lists are
 * assembled by binaryList() from raw objects written with bytes(), and their references are
 * indexes into the list of objects given to it. reasonOf() turns the outcome of a parse into text,
 * so that the refusals can be kept in tables.
 */
#include "Platform/PropertyList.h"

#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Written by Python's plistlib (binary format, sorted keys) from
// {"Device Name": "Мария’s iPhone", "Last Backup Date": 2024-03-05 14:30:15 UTC,
//  "Product Version": "17.3", "Size": 123456789012, "Big": 2**64-1,
//  "Negative": -42, "Ratio": 0.5, "Encrypted": True,
//  "Installed Applications": ["com.example.one", "com.example.two"],
//  "Blob": b"\x00\x01\x02\xff", "Nested": {"Level": {"Deeper": [1, {"x": False}]}}}.
const char kBinaryFixture[] =
    "\x62\x70\x6c\x69\x73\x74\x30\x30\xdb\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x13\x14\x15\x1e\x1f\x20\x53"
    "\x42\x69\x67\x54\x42\x6c\x6f\x62\x5b\x44\x65\x76\x69\x63\x65\x20\x4e\x61\x6d\x65\x59\x45\x6e\x63\x72\x79\x70\x74\x65\x64\x5f\x10"
    "\x16\x49\x6e\x73\x74\x61\x6c\x6c\x65\x64\x20\x41\x70\x70\x6c\x69\x63\x61\x74\x69\x6f\x6e\x73\x5f\x10\x10\x4c\x61\x73\x74\x20\x42"
    "\x61\x63\x6b\x75\x70\x20\x44\x61\x74\x65\x58\x4e\x65\x67\x61\x74\x69\x76\x65\x56\x4e\x65\x73\x74\x65\x64\x5f\x10\x0f\x50\x72\x6f"
    "\x64\x75\x63\x74\x20\x56\x65\x72\x73\x69\x6f\x6e\x55\x52\x61\x74\x69\x6f\x54\x53\x69\x7a\x65\x14\x00\x00\x00\x00\x00\x00\x00\x00"
    "\xff\xff\xff\xff\xff\xff\xff\xff\x44\x00\x01\x02\xff\x6e\x04\x1c\x04\x30\x04\x40\x04\x38\x04\x4f\x20\x19\x00\x73\x00\x20\x00\x69"
    "\x00\x50\x00\x68\x00\x6f\x00\x6e\x00\x65\x09\xa2\x11\x12\x5f\x10\x0f\x63\x6f\x6d\x2e\x65\x78\x61\x6d\x70\x6c\x65\x2e\x6f\x6e\x65"
    "\x5f\x10\x0f\x63\x6f\x6d\x2e\x65\x78\x61\x6d\x70\x6c\x65\x2e\x74\x77\x6f\x33\x41\xc5\xcb\xb1\xfb\x80\x00\x00\x13\xff\xff\xff\xff"
    "\xff\xff\xff\xd6\xd1\x16\x17\x55\x4c\x65\x76\x65\x6c\xd1\x18\x19\x56\x44\x65\x65\x70\x65\x72\xa2\x1a\x1b\x10\x01\xd1\x1c\x1d\x51"
    "\x78\x08\x54\x31\x37\x2e\x33\x23\x3f\xe0\x00\x00\x00\x00\x00\x00\x13\x00\x00\x00\x1c\xbe\x99\x1a\x14\x00\x08\x00\x1f\x00\x23\x00"
    "\x28\x00\x34\x00\x3e\x00\x57\x00\x6a\x00\x73\x00\x7a\x00\x8c\x00\x92\x00\x97\x00\xa8\x00\xad\x00\xca\x00\xcb\x00\xce\x00\xe0\x00"
    "\xf2\x00\xfb\x01\x04\x01\x07\x01\x0d\x01\x10\x01\x17\x01\x1a\x01\x1c\x01\x1f\x01\x21\x01\x22\x01\x27\x01\x30\x00\x00\x00\x00\x00"
    "\x00\x02\x01\x00\x00\x00\x00\x00\x00\x00\x21\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x39";

QByteArray binaryFixture()
{
    // The size is given because the fixture contains zero bytes, where a plain C string would end.
    // The 1 taken off is the literal's own terminator; left in, it would shift the trailer, which
    // is located from the end of the data.
    return QByteArray(kBinaryFixture, sizeof kBinaryFixture - 1);
}

void appendBigEndian(QByteArray& out, quint64 value, int width)
{
    // Goes from the highest byte to the lowest: 0x0139 at width 2 gives 01 39. Bits above the
    // width are dropped without notice.
    for (int i = width - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// Lays out a binary list from raw object encodings: header, objects, offset
// table (1-byte offsets) and trailer; for hand-made damaged lists.
QByteArray binaryList(const QList<QByteArray>& objects, quint64 top = 0, int refSize = 1)
{
    // The header takes 8 bytes, so object 0 always starts at offset 8.
    QByteArray out("bplist00");
    QList<quint64> offsets;
    for (const QByteArray& object : objects) {
        // Taken before the object is appended, so it is the position of its first byte.
        offsets.append(quint64(out.size()));
        out.append(object);
    }
    const quint64 tableOffset = quint64(out.size());
    // One byte for each offset means that objects must start below 256; a longer list would get
    // wrong offsets here.
    for (quint64 offset : offsets)
        appendBigEndian(out, offset, 1);
    // The trailer is 32 bytes: 6 of padding, the offset width, the reference width, then the
    // object count, the top object's index and the table's position at 8 bytes each.
    out.append(QByteArray(6, '\0'));
    out.append(char(1));
    out.append(char(refSize));
    appendBigEndian(out, quint64(objects.size()), 8);
    appendBigEndian(out, top, 8);
    appendBigEndian(out, tableOffset, 8);
    return out;
}

// Takes int so that bytes above 0x7f can stand in a braced list; as char they could be refused as
// narrowing.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int value : values)
        out.append(char(value));
    return out;
}

QString reasonOf(const QByteArray& data)
{
    // Catches PropertyListError alone; an exception of another type escapes and fails the test.
    // The text for success matches no expected reason, so a damaged list that parses shows up as a
    // mismatch.
    try {
        PropertyList::parse(data);
    } catch (const PropertyListError& error) {
        return error.reason();
    }
    return QStringLiteral("(parsed)");
}

} // namespace

TEST(PropertyList, ReadsEveryValueOfABinaryList)
{
    const QVariantMap map = PropertyList::parse(binaryFixture()).toMap();
    EXPECT_EQ(map.size(), 11);
    EXPECT_EQ(map["Device Name"].toString(), QString::fromUtf8("Мария’s iPhone"));
    // toString() would also convert other types, so the stored type is checked by itself.
    EXPECT_EQ(map["Device Name"].typeId(), QMetaType::QString);
    EXPECT_EQ(map["Last Backup Date"].toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15), Qt::UTC));
    EXPECT_EQ(map["Product Version"].toString(), QStringLiteral("17.3"));
    EXPECT_EQ(map["Size"].toLongLong(), 123456789012LL);
    // 2^64-1 does not fit a signed 64-bit integer. The fixture holds it as a 16-byte integer
    // (marker 0x14) whose upper half is zero, and it must come out unsigned rather than as -1.
    EXPECT_EQ(map["Big"].typeId(), QMetaType::ULongLong);
    EXPECT_EQ(map["Big"].toULongLong(), ~quint64(0));
    EXPECT_EQ(map["Negative"].toLongLong(), -42);
    EXPECT_EQ(map["Ratio"].toDouble(), 0.5);
    EXPECT_EQ(map["Encrypted"].typeId(), QMetaType::Bool);
    EXPECT_TRUE(map["Encrypted"].toBool());
    EXPECT_EQ(map["Installed Applications"].toStringList(), QStringList({"com.example.one", "com.example.two"}));
    EXPECT_EQ(map["Blob"].toByteArray(), bytes({0, 1, 2, 0xff}));
    const QVariantList deeper = map["Nested"].toMap()["Level"].toMap()["Deeper"].toList();
    // toMap() and toList() give empty containers for a value of the wrong type, so a wrong level
    // above ends up here as size 0; stopping keeps the indexing below in range.
    ASSERT_EQ(deeper.size(), 2);
    EXPECT_EQ(deeper[0].toLongLong(), 1);
    EXPECT_EQ(deeper[1].toMap()["x"], QVariant(false));
}

TEST(PropertyList, ReadsAnXmlListWithTheSameValues)
{
    // Besides the shared values this covers what XML adds: an entity in a string, an element
    // without text, and base64 surrounded by line breaks and tabs. AAEC/w== stands for the bytes
    // 00 01 02 ff.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Device Name</key>
	<string>Мария’s iPhone &amp; co</string>
	<key>Last Backup Date</key>
	<date>2024-03-05T14:30:15Z</date>
	<key>Size</key>
	<integer>123456789012</integer>
	<key>Big</key>
	<integer>18446744073709551615</integer>
	<key>Negative</key>
	<integer>-42</integer>
	<key>Ratio</key>
	<real>0.5</real>
	<key>Encrypted</key>
	<true/>
	<key>Off</key>
	<false/>
	<key>Empty</key>
	<string/>
	<key>Blob</key>
	<data>
	AAEC/w==
	</data>
	<key>Installed Applications</key>
	<array>
		<string>com.example.one</string>
		<string>com.example.two</string>
	</array>
</dict>
</plist>
)";
    const QVariantMap map = PropertyList::parse(xml).toMap();
    EXPECT_EQ(map.size(), 11);
    EXPECT_EQ(map["Device Name"].toString(), QString::fromUtf8("Мария’s iPhone & co"));
    EXPECT_EQ(map["Last Backup Date"].toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15), Qt::UTC));
    EXPECT_EQ(map["Size"].toLongLong(), 123456789012LL);
    EXPECT_EQ(map["Big"].toULongLong(), ~quint64(0));
    EXPECT_EQ(map["Negative"].toLongLong(), -42);
    EXPECT_EQ(map["Ratio"].toDouble(), 0.5);
    EXPECT_EQ(map["Encrypted"], QVariant(true));
    EXPECT_EQ(map["Off"], QVariant(false));
    // An element without text still gives a string, not an invalid QVariant, so the key counts as
    // present.
    EXPECT_EQ(map["Empty"], QVariant(QString()));
    EXPECT_EQ(map["Blob"].toByteArray(), bytes({0, 1, 2, 0xff}));
    EXPECT_EQ(map["Installed Applications"].toStringList(), QStringList({"com.example.one", "com.example.two"}));
}

TEST(PropertyList, ReadsUidsAndSetsOfKeyedArchives)
{
    // {"$top": {"root": UID 3}} and a set of two strings as the top object.
    const QVariant uid = PropertyList::parse(binaryList({bytes({0xD1, 1, 2}), bytes({0x54, '$', 't', 'o', 'p'}),
                                                         bytes({0xD1, 3, 4}), bytes({0x54, 'r', 'o', 'o', 't'}),
                                                         bytes({0x80, 3})}));
    // Marker 0x80 is a UID with one byte of data. It comes out as a dictionary with the single key
    // CF$UID, which keeps it apart from a plain integer 3.
    EXPECT_EQ(uid.toMap()["$top"].toMap()["root"].toMap()["CF$UID"].toLongLong(), 3);
    // Marker 0xC2 is a set of two, followed by the references 1 and 2. It is read as a list in the
    // stored order.
    const QVariant set = PropertyList::parse(binaryList({bytes({0xC2, 1, 2}), bytes({0x51, 'a'}), bytes({0x51, 'b'})}));
    EXPECT_EQ(set.toStringList(), QStringList({"a", "b"}));
}

TEST(PropertyList, RefusesDamagedBinaryLists)
{
    const QByteArray good = binaryFixture();
    // With one byte gone, the last 32 bytes start one byte too early. The offset width is then
    // read from the padding as 0, while the real width, 2, lands in the place of the reference
    // width.
    QByteArray truncated = good.left(good.size() - 1);
    QByteArray tableOutside = good;
    // The last byte is the lowest one of the table's position: 0x0139 (313) becomes 0x01ff (511),
    // past the end of the fixture's 411 bytes.
    tableOutside[tableOutside.size() - 1] = char(0xff); // offset table beyond the data
    QByteArray refSizeZero = good;
    // Byte 7 of the trailer is the reference width.
    refSizeZero[refSizeZero.size() - 32 + 7] = 0;
    QByteArray countTooLarge = good;
    // Bytes 8 to 15 hold the object count, here raised from 33 to 255. At 2 bytes an offset the
    // table would need 510 bytes, far more than follow it.
    countTooLarge[countTooLarge.size() - 32 + 15] = char(0xff);
    QByteArray topOutside = good;
    // Bytes 16 to 23 hold the top object's index; 0x40 is 64, and there are just 33 objects.
    topOutside[topOutside.size() - 32 + 23] = 0x40;

    struct Case {
        const char* name;
        QByteArray data;
        const char* reason;
    };
    // A low nibble of 0xF means that the length follows as an integer object: 5F 10 C8 announces
    // 200 characters where one is present. The UTF-16 length is 2^63-1 units, which overflows if
    // doubled to bytes before it is checked. Marker 0x15 means 2^5 = 32 bytes of integer. The
    // 128-bit case is 2^64, one above the largest value accepted, and the date holds the bits of
    // an infinite double. The array holding itself would recurse without end if depth were not
    // limited.
    const Case cases[] = {
        {"empty", QByteArray(), "not an XML or binary property list"},
        {"other version", QByteArray("bplist01") + good.mid(8), "unsupported binary property list version"},
        {"header only", QByteArray("bplist00"), "binary property list too short"},
        {"truncated trailer", truncated, "invalid integer sizes in trailer"},
        {"offset table outside", tableOutside, "offset table out of range"},
        {"reference size zero", refSizeZero, "invalid integer sizes in trailer"},
        {"object count beyond table", countTooLarge, "object count does not fit the offset table"},
        {"top object outside", topOutside, "top object out of range"},
        {"reference to a missing object", binaryList({bytes({0xA1, 5})}), "object reference out of range"},
        {"string longer than the data", binaryList({bytes({0x5F, 0x10, 0xC8, 'a'})}), "object data out of range"},
        {"UTF-16 string longer than the data", binaryList({bytes({0x6F, 0x13, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})}),
         "object data out of range"},
        {"array count beyond the data", binaryList({bytes({0xAF, 0x12, 0x7f, 0xff, 0xff, 0xff, 0})}), "object data out of range"},
        {"length above 64-bit signed", binaryList({bytes({0x4F, 0x13, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})}),
         "length out of range"},
        {"array holding itself", binaryList({bytes({0xA1, 0})}), "nesting too deep"},
        {"dictionary key not a string", binaryList({bytes({0xD1, 1, 1}), bytes({0x10, 7})}), "dictionary key is not a string"},
        {"unknown marker", binaryList({bytes({0x70, 0})}), "unknown object type"},
        {"integer wider than 128 bits", binaryList({bytes({0x15, 0})}), "invalid integer width"},
        {"128-bit integer out of range", binaryList({bytes({0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0})}),
         "integer out of range"},
        {"date out of range", binaryList({bytes({0x33, 0x7f, 0xf0, 0, 0, 0, 0, 0, 0})}), "date out of range"},
        {"text form", QByteArray("{ a = b; }"), "not an XML or binary property list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole text is compared, so rewording a reason in the parser means changing the table
        // too.
        EXPECT_EQ(reasonOf(c.data), QString::fromLatin1(c.reason));
    }
}

TEST(PropertyList, StopsSharedObjectsFromExpandingWithoutEnd)
{
    // Object i is an array holding object i+1 twice: 2^40 values when expanded.
    QList<QByteArray> objects;
    // At 3 bytes each, the 40 arrays put the last object at offset 8 + 120 = 128, within the
    // one-byte offsets. No array contains itself and the depth stays moderate, so it is the limit
    // on the number of values that must stop this, not the one on nesting.
    for (int i = 0; i < 40; ++i)
        objects.append(bytes({0xA2, i + 1, i + 1}));
    objects.append(bytes({0x10, 1}));
    EXPECT_EQ(reasonOf(binaryList(objects)), QStringLiteral("too many values"));
}

TEST(PropertyList, RefusesDamagedXmlLists)
{
    // The arrays are never closed, so the depth has to be refused while reading, before the
    // missing end is noticed.
    QByteArray deep;
    for (int i = 0; i < 300; ++i)
        deep += "<array>";
    struct Case {
        const char* name;
        QByteArray data;
        // Just the start of the reason is compared, so the parser may append further details to
        // it.
        const char* reasonStart;
    };
    const Case cases[] = {
        {"cut off", "<plist><dict><key>a</key><string>b</string>", "Premature end of document"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>", "dictionary key without value"},
        {"value without key", "<plist><dict><string>b</string></dict></plist>", "dictionary entry without key"},
        {"bad integer", "<plist><integer>12x</integer></plist>", "invalid integer \"12x\""},
        {"bad date", "<plist><date>yesterday</date></plist>", "invalid date \"yesterday\""},
        {"bad data", "<plist><data>!!!</data></plist>", "invalid base64 data"},
        {"unknown element", "<plist><thing/></plist>", "unknown element <thing>"},
        {"element inside a string", "<plist><string>a<b/></string></plist>", "Expected character data."},
        {"two values", "<plist><true/><false/></plist>", "more than one value in plist element"},
        {"nesting too deep", "<plist>" + deep, "nesting too deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parse is repeated for the failure message, to show the reason that was given
        // instead.
        EXPECT_TRUE(reasonOf(c.data).startsWith(QString::fromLatin1(c.reasonStart))) << reasonOf(c.data).toStdString();
    }
}
