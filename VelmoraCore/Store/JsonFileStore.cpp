#include "Store/JsonFileStore.h"

#include "Store/DataFolder.h"
#include "Store/JsonFileError.h"
#include "Store/Localization.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace velmora::JsonFileStore {

std::optional<QJsonDocument> read(const QString& path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw JsonFileError::unreadable(path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw JsonFileError::unreadable(path, file.errorString());

    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw JsonFileError::damaged(path, L("not valid JSON: %@ at offset %@", {parseError.errorString(), parseError.offset}));
    return document;
}

void write(const QString& path, const QJsonDocument& document, QJsonDocument::JsonFormat format)
{
    if (!DataFolder::ensure(DataFolder::folderOf(path)))
        throw JsonFileError::unwritable(path, L("its folder could not be created"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw JsonFileError::unwritable(path, file.errorString());
    const QByteArray bytes = document.toJson(format);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw JsonFileError::unwritable(path, file.errorString());
}

} // namespace velmora::JsonFileStore
