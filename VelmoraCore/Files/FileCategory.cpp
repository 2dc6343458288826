#include "Files/FileCategory.h"

#include "Store/Localization.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora {

namespace {

struct CategoryInfo {
    FileCategory category;
    const char* raw;
    const char* folder;
    const char* extensions;
};

constexpr CategoryInfo kCategories[] = {
    {FileCategory::images, "images", "Images", "jpg jpeg png gif heic heif webp tif tiff bmp raw cr2 cr3 nef arw dng ico"},
    {FileCategory::videos, "videos", "Videos", "mp4 mov m4v avi mkv webm wmv flv mpg mpeg 3gp"},
    {FileCategory::audio, "audio", "Audio", "mp3 m4a wav aiff aif flac aac ogg opus wma mid midi"},
    {FileCategory::documents, "documents", "PDFs & Documents", "pdf doc docx pages txt md rtf odt tex log"},
    {FileCategory::spreadsheets, "spreadsheets", "Spreadsheets", "xls xlsx numbers csv tsv ods"},
    {FileCategory::presentations, "presentations", "Presentations", "ppt pptx key odp"},
    {FileCategory::ebooks, "ebooks", "E-books", "epub mobi azw azw3 djvu"},
    {FileCategory::archives, "archives", "Archives", "zip rar 7z tar gz tgz bz2 xz"},
    // The Linux installers (packages, AppImages, Flatpak references, snaps,
    // self-extracting ".run" installers such as graphics drivers) belong here
    // as well: on this system they are what an installer is.
    {FileCategory::installers, "installers", "Installers",
     "dmg pkg mpkg iso xip msi exe apk ipa deb rpm appimage flatpakref snap run"},
    {FileCategory::code, "code", "Code & Scripts",
     "swift py js ts jsx tsx java kt c h cpp hpp m mm rb go rs php sh zsh json yaml yml xml html css scss sql ipynb lua"},
    {FileCategory::design, "design", "Design", "psd ai sketch fig xd svg eps indd afdesign afphoto lbrn lbrn2"},
    {FileCategory::cad3D, "cad_3d", "3D & CAD", "stl 3mf obj fbx step stp gcode bgcode f3d blend dxf dwg rbxl rbxm"},
    {FileCategory::fonts, "fonts", "Fonts", "ttf otf woff woff2"},
    {FileCategory::other, "other", "Other", ""},
};

const CategoryInfo& info(FileCategory category)
{
    return kCategories[int(category)];
}

// Every listed extension is plain ASCII of at most 16 characters, so a
// lower-cased extension packs into one 128-bit key (byte i = character i).
// Scans classify every file: a sorted array of keys, searched without any
// allocation or hashing of text.
constexpr std::size_t kMaxExtension = 16;
constexpr std::size_t kBytesPerWord = 8;

struct Key {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    auto operator<=>(const Key&) const = default;

    void set(std::size_t index, std::uint32_t c)
    {
        std::uint64_t& word = index < kBytesPerWord ? low : high;
        word |= std::uint64_t(c) << (8 * (index % kBytesPerWord));
    }
};

struct ExtensionKey {
    Key key;
    FileCategory category;
    bool operator<(const ExtensionKey& other) const { return key < other.key; }
};

const std::vector<ExtensionKey>& byExtension()
{
    static const std::vector<ExtensionKey> table = [] {
        std::vector<ExtensionKey> out;
        for (const CategoryInfo& entry : kCategories) {
            std::string_view list(entry.extensions);
            while (!list.empty()) {
                const std::size_t space = std::min(list.find(' '), list.size());
                Q_ASSERT(space <= kMaxExtension);
                Key key;
                for (std::size_t i = 0; i < space; ++i)
                    key.set(i, std::uint8_t(list[i]));
                out.push_back({key, entry.category});
                list.remove_prefix(std::min(space + 1, list.size()));
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }();
    return table;
}

FileCategory lookUp(const Key& key)
{
    const std::vector<ExtensionKey>& table = byExtension();
    const auto found = std::lower_bound(table.begin(), table.end(), ExtensionKey{key, FileCategory::other});
    return found != table.end() && found->key == key ? found->category : FileCategory::other;
}

// The key of a lower-cased ASCII extension; absent when it cannot be in the
// table (too long, or holding a NUL, which would read as a shorter key).
template <typename Char>
std::optional<Key> asciiKey(const Char* extension, std::size_t size)
{
    if (size > kMaxExtension)
        return std::nullopt;
    Key key;
    for (std::size_t i = 0; i < size; ++i) {
        std::uint32_t c = std::uint32_t(extension[i]);
        if (c == 0)
            return std::nullopt;
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        key.set(i, c);
    }
    return key;
}

template <typename Char>
bool isAscii(const Char* text, std::size_t size)
{
    return std::all_of(text, text + size, [](Char c) { return std::uint32_t(c) < 0x80; });
}

// Where the extension of the last component starts (after its last "."), as
// the platform's path-extension rule finds it; npos when there is none.
// Trailing slashes are dropped from `name` first.
template <typename View>
std::size_t extensionStart(View& name)
{
    while (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    const std::size_t slash = name.size() > 1 ? name.rfind('/') : View::npos;
    const std::size_t dot = name.rfind('.');
    if (dot == View::npos || (slash != View::npos && dot < slash) || dot + 1 == name.size())
        return View::npos;
    return dot + 1;
}

} // namespace

QString toRaw(FileCategory category)
{
    return QString::fromLatin1(info(category).raw);
}

template <>
QList<FileCategory> allCases<FileCategory>()
{
    QList<FileCategory> out;
    for (const CategoryInfo& entry : kCategories)
        out.append(entry.category);
    return out;
}

namespace FileCategories {

QString folderName(FileCategory category)
{
    return QString::fromUtf8(info(category).folder);
}

QString label(FileCategory category)
{
    return L(folderName(category));
}

FileCategory classify(QStringView fileName)
{
    std::u16string_view name(fileName.utf16(), std::size_t(fileName.size()));
    const std::size_t start = extensionStart(name);
    if (start == std::u16string_view::npos)
        return FileCategory::other;
    const std::u16string_view extension = name.substr(start);
    if (isAscii(extension.data(), extension.size())) {
        const std::optional<Key> key = asciiKey(extension.data(), extension.size());
        return key ? lookUp(*key) : FileCategory::other;
    }
    // Lower-casing may turn other letters into ASCII ones (the Kelvin sign
    // becomes "k"), so the table is asked after the full rule.
    const QString lower = QStringView(extension.data(), qsizetype(extension.size())).toString().toLower();
    if (!isAscii(lower.utf16(), std::size_t(lower.size())))
        return FileCategory::other;
    const std::optional<Key> key = asciiKey(lower.utf16(), std::size_t(lower.size()));
    return key ? lookUp(*key) : FileCategory::other;
}

} // namespace FileCategories

} // namespace velmora
