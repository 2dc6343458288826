#pragma once

#include "Store/EnumText.h"

#include <QString>

namespace velmora {

// The fourteen kinds of file, in sort order. Classification looks only at
// the lower-cased last extension of the name.
enum class FileCategory {
    images,
    videos,
    audio,
    documents,
    spreadsheets,
    presentations,
    ebooks,
    archives,
    installers,
    code,
    design,
    cad3D,
    fonts,
    other,
};

QString toRaw(FileCategory category);
template <>
QList<FileCategory> allCases<FileCategory>();

namespace FileCategories {

// The folder the organizer creates for the category; never translated.
QString folderName(FileCategory category);
// The display name: the folder name through L.
QString label(FileCategory category);
// The category of a file name or path (only the last component counts).
FileCategory classify(QStringView fileName);

} // namespace FileCategories

} // namespace velmora
