#include "Files/FileCategory.h"

#include "Store/Localization.h"

#include <QHash>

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
    {FileCategory::installers, "installers", "Installers", "dmg pkg mpkg iso xip msi exe apk ipa"},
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

const QHash<QString, FileCategory>& byExtension()
{
    static const QHash<QString, FileCategory> table = [] {
        QHash<QString, FileCategory> out;
        for (const CategoryInfo& entry : kCategories) {
            const QStringList extensions = QString::fromLatin1(entry.extensions).split(u' ', Qt::SkipEmptyParts);
            for (const QString& extension : extensions)
                out.insert(extension, entry.category);
        }
        return out;
    }();
    return table;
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
    // The extension as pathExtension gives it, found without copying: scans
    // classify every file. Plain ASCII extensions are lower-cased on the
    // stack; anything else takes the general path.
    QStringView name = fileName;
    while (name.size() > 1 && name.endsWith(u'/'))
        name.chop(1);
    if (name.size() > 1)
        name = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || dot + 1 == name.size())
        return FileCategory::other;
    const QStringView extension = name.mid(dot + 1);
    constexpr qsizetype kStackExtension = 16;
    char16_t lower[kStackExtension];
    bool ascii = extension.size() <= kStackExtension;
    for (qsizetype i = 0; ascii && i < extension.size(); ++i) {
        const char16_t c = extension[i].unicode();
        ascii = c < 0x80;
        lower[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
    }
    if (!ascii)
        return byExtension().value(extension.toString().toLower(), FileCategory::other);
    const QString key = QString::fromRawData(reinterpret_cast<const QChar*>(lower), extension.size());
    return byExtension().value(key, FileCategory::other);
}

} // namespace FileCategories

} // namespace velmora
