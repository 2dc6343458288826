/*
 * Checks how a file name is turned into a category, and how categories are named, decoded, ordered
 * and translated. Most of the tests run a table in a loop, with SCOPED_TRACE naming the row that
 * failed. The expected extensions, raw values and folder names are written out by hand, so a
 * change to either set has to be made here too. Only the label test touches shared state, the
 * loaded language, and it puts English back before its last checks.
 */
#include "Files/FileCategory.h"
#include "Store/Localization.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmora;

// Only the text after the last dot of the last path component counts. backup.tar.gz is judged by
// gz alone, the dots in the version number of code_1.85.1-1702462158_amd64.deb are passed over,
// and /Users/a/archive.zip.d/Makefile has no extension because its dots belong to a folder.
TEST(FileCategory, ClassifiesByTheLowerCasedLastExtension)
{
    struct Case {
        const char* name;
        FileCategory expected;
    };
    const Case cases[] = {
        {"IMG_0001.HEIC", FileCategory::images},
        {"Report.Pages", FileCategory::documents},
        {"MODEL.3MF", FileCategory::cad3D},
        {"backup.tar.gz", FileCategory::archives},
        {"photo.final.v2.JPG", FileCategory::images},
        {"Makefile", FileCategory::other},
        {"README", FileCategory::other},
        {"notes.key", FileCategory::presentations},
        {"server.log", FileCategory::documents},
        {"main.ts", FileCategory::code},
        {"config.json", FileCategory::code},
        {"page.html", FileCategory::code},
        {"logo.svg", FileCategory::design},
        {"setup.exe", FileCategory::installers},
        {"app.apk", FileCategory::installers},
        {"code_1.85.1-1702462158_amd64.deb", FileCategory::installers},
        {"Obsidian-1.5.3.AppImage", FileCategory::installers},
        {"org.gimp.GIMP.flatpakref", FileCategory::installers},
        {"firefox_3836.snap", FileCategory::installers},
        {"rpmfusion-free-release-39.noarch.RPM", FileCategory::installers},
        {"NVIDIA-Linux-x86_64-550.78.run", FileCategory::installers},
        {"Obsidian.desktop", FileCategory::other},
        {"file.xyz", FileCategory::other},
        {"trailing.", FileCategory::other},
        {"/Users/a/Pictures.d/holiday.png", FileCategory::images},
        {"/Users/a/archive.zip.d/Makefile", FileCategory::other},
        {"Fonts/Inter.WOFF2", FileCategory::fonts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileCategories::classify(QString::fromUtf8(c.name)), c.expected);
    }
}

TEST(FileCategory, ExtensionTableHoldsEveryListedExtensionOnce)
{
    struct Row {
        FileCategory category;
        const char* extensions;
    };
    const Row rows[] = {
        {FileCategory::images, "jpg jpeg png gif heic heif webp tif tiff bmp raw cr2 cr3 nef arw dng ico"},
        {FileCategory::videos, "mp4 mov m4v avi mkv webm wmv flv mpg mpeg 3gp"},
        {FileCategory::audio, "mp3 m4a wav aiff aif flac aac ogg opus wma mid midi"},
        {FileCategory::documents, "pdf doc docx pages txt md rtf odt tex log"},
        {FileCategory::spreadsheets, "xls xlsx numbers csv tsv ods"},
        {FileCategory::presentations, "ppt pptx key odp"},
        {FileCategory::ebooks, "epub mobi azw azw3 djvu"},
        {FileCategory::archives, "zip rar 7z tar gz tgz bz2 xz"},
        {FileCategory::installers, "dmg pkg mpkg iso xip msi exe apk ipa deb rpm appimage flatpakref snap run"},
        {FileCategory::code, "swift py js ts jsx tsx java kt c h cpp hpp m mm rb go rs php sh zsh json yaml yml xml "
                             "html css scss sql ipynb lua"},
        {FileCategory::design, "psd ai sketch fig xd svg eps indd afdesign afphoto lbrn lbrn2"},
        {FileCategory::cad3D, "stl 3mf obj fbx step stp gcode bgcode f3d blend dxf dwg rbxl rbxm"},
        {FileCategory::fonts, "ttf otf woff woff2"},
    };
    // Kept for the whole loop, not per row, so an extension listed under two categories fails as
    // well as one repeated inside a row.
    QSet<QString> seen;
    for (const Row& row : rows) {
        for (const QString& extension : QString::fromLatin1(row.extensions).split(u' ')) {
            SCOPED_TRACE(extension.toStdString());
            EXPECT_FALSE(seen.contains(extension));
            seen.insert(extension);
            EXPECT_EQ(FileCategories::classify("f." + extension), row.category);
            EXPECT_EQ(FileCategories::classify("F." + extension.toUpper()), row.category);
            QString mixed = extension;
            // Raises the characters at even positions: jpeg becomes JpEg and 3mf becomes 3mF, as
            // digits have no upper case.
            for (qsizetype i = 0; i < mixed.size(); i += 2)
                mixed[i] = mixed[i].toUpper();
            EXPECT_EQ(FileCategories::classify("/a/b.c/F." + mixed), row.category);
        }
    }
    // Counts the distinct extensions gathered from the rows, so one dropped by accident is
    // noticed. Adding an extension means extending its row and raising this number.
    EXPECT_EQ(seen.size(), 148);
}

TEST(FileCategory, LongAndNonAsciiExtensions)
{
    struct Case {
        const char* name;
        FileCategory expected;
    };
    // The rows around flatpakref take one character away, add one, then go on to 16 and 17, so a
    // lookup that matched only the beginning would fail. The Kelvin sign literal is in two pieces
    // because a hex escape swallows the hex digits after it, and E is one. Case folding, unlike
    // lower-casing, would turn the long s into s and make svg of that row. Trailing slashes are
    // ignored, so photo.png// is still an image.
    const Case cases[] = {
        {"x.abcdefghijklmnopqrst", FileCategory::other}, // 20 characters
        {"x.JPGJPGJPGJPGJPGJPGJ", FileCategory::other},
        {"x.afdesign", FileCategory::design},
        {"x.AFDESIGNX", FileCategory::other},
        {"x.FlatpakRef", FileCategory::installers},      // the longest listed: 10 characters
        {"x.flatpakrefs", FileCategory::other},
        {"x.flatpakre", FileCategory::other},
        {"x.flatpakrefflatpa", FileCategory::other},      // 16 characters: keyed, not listed
        {"x.flatpakrefflatpak", FileCategory::other},     // 17 characters: too long for a key
        {"x.jpg\xd1\x8f", FileCategory::other},           // "jpgя"
        {"x.ДОК", FileCategory::other},
        {"\xd1\x81\xd0\xbd\xd0\xb8\xd0\xbc\xd0\xba\xd0\xb0.PnG", FileCategory::images}, // "снимка.PnG"
        {"x.\xe2\x84\xaa" "EY", FileCategory::presentations}, // Kelvin sign: lower-cases to "k"
        {"x.\xc5\xbfvg", FileCategory::other},             // long s: its lower case is itself
        {"папка.jpg/README", FileCategory::other},
        {".jpg", FileCategory::images},
        {"x.", FileCategory::other},
        {"photos/", FileCategory::other},
        {"photo.png//", FileCategory::images},
        {"/", FileCategory::other},
        {"", FileCategory::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileCategories::classify(QString::fromUtf8(c.name)), c.expected);
    }
    // The null character is appended to a QString because a C string in the table would end at it.
    // The extension is then four characters long and must not pass for jpg.
    EXPECT_EQ(FileCategories::classify(QStringLiteral("x.jpg") + QChar(0)), FileCategory::other);
    EXPECT_EQ(FileCategories::classify(QStringView()), FileCategory::other);
}

TEST(FileCategory, CasesRawValuesAndFolderNamesInOrder)
{
    struct Row {
        FileCategory category;
        const char* raw;
        const char* folder;
    };
    // The row order is part of the check, as the rows are compared with allCases by index. A raw
    // value can differ from its enumerator: cad3D is written cad_3d.
    const Row rows[] = {
        {FileCategory::images, "images", "Images"},
        {FileCategory::videos, "videos", "Videos"},
        {FileCategory::audio, "audio", "Audio"},
        {FileCategory::documents, "documents", "PDFs & Documents"},
        {FileCategory::spreadsheets, "spreadsheets", "Spreadsheets"},
        {FileCategory::presentations, "presentations", "Presentations"},
        {FileCategory::ebooks, "ebooks", "E-books"},
        {FileCategory::archives, "archives", "Archives"},
        {FileCategory::installers, "installers", "Installers"},
        {FileCategory::code, "code", "Code & Scripts"},
        {FileCategory::design, "design", "Design"},
        {FileCategory::cad3D, "cad_3d", "3D & CAD"},
        {FileCategory::fonts, "fonts", "Fonts"},
        {FileCategory::other, "other", "Other"},
    };
    const QList<FileCategory> all = allCases<FileCategory>();
    // This has to end the test on a mismatch, because the loop uses one index for both lists and a
    // longer result would read past the end of rows.
    ASSERT_EQ(all.size(), qsizetype(std::size(rows)));
    for (qsizetype i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(all[i], rows[i].category);
        EXPECT_EQ(toRaw(all[i]), QString::fromLatin1(rows[i].raw));
        EXPECT_EQ(FileCategories::folderName(all[i]), QString::fromUtf8(rows[i].folder));
        EXPECT_EQ(fromRaw<FileCategory>(QString::fromLatin1(rows[i].raw)), rows[i].category);
    }
}

TEST(FileCategory, DecodingIsExactAndCaseSensitive)
{
    EXPECT_EQ(fromRaw<FileCategory>(QStringLiteral("cad_3d")), FileCategory::cad3D);
    // Near misses: the enumerator's own name, two other letter cases, a leading space that is not
    // trimmed, and the empty string. Each gives an empty optional instead of the category other,
    // so a caller can tell an unknown value from a real one.
    for (const char* refused : {"cad3D", "Images", "IMAGES", " images", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(fromRaw<FileCategory>(QString::fromLatin1(refused)), std::nullopt);
    }
}

TEST(FileCategory, OrdersByPosition)
{
    // The alphabetical order of these names is fonts, images, other, which differs from the
    // expected result, so sorting by name would not pass.
    QList<FileCategory> list = {FileCategory::other, FileCategory::fonts, FileCategory::images};
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (QList<FileCategory>{FileCategory::images, FileCategory::fonts, FileCategory::other}));
    EXPECT_LT(FileCategory::images, FileCategory::videos);
    EXPECT_GT(FileCategory::other, FileCategory::fonts);
}

TEST(FileCategory, LabelIsTheTranslatedFolderName)
{
    EXPECT_EQ(FileCategories::label(FileCategory::documents), QStringLiteral("PDFs & Documents"));
    // Both strings are read while Bulgarian is loaded and compared only once English is back. The
    // folder name must stay the same in either language; only the label follows the loaded one.
    Localization::loadLanguage(QStringLiteral("bg"));
    const QString translated = FileCategories::label(FileCategory::documents);
    const QString folder = FileCategories::folderName(FileCategory::documents);
    Localization::loadLanguage(QStringLiteral("en"));
    EXPECT_EQ(translated, QStringLiteral("PDF файлове и документи"));
    EXPECT_EQ(folder, QStringLiteral("PDFs & Documents"));
}
