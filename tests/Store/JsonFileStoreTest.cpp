#include "Store/JsonFileStore.h"

#include "Store/JsonFileError.h"
#include "Support/TestEnv.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::TestFolder;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(JsonFileStore, WritesAtomicallyIntoANewPrivateFolder)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("data/Velmora/store.json"));
    const QJsonDocument document(QJsonArray {QJsonObject {{"b", 1}, {"a", "x"}}});

    EXPECT_EQ(JsonFileStore::read(path), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("data"))));

    JsonFileStore::write(path, document);
    EXPECT_EQ(contents(path), QByteArray(R"([{"a":"x","b":1}])"));
    EXPECT_EQ(QFileInfo(folder.file(QStringLiteral("data/Velmora"))).permissions().toInt() & 0x0077, 0);
    EXPECT_EQ(JsonFileStore::read(path), document);

    JsonFileStore::write(path, QJsonDocument(QJsonArray {1}), QJsonDocument::Indented);
    EXPECT_EQ(contents(path), QByteArray("[\n    1\n]\n"));
    EXPECT_EQ(QDir(folder.file(QStringLiteral("data/Velmora"))).entryList(QDir::Files | QDir::Hidden),
              QStringList {QStringLiteral("store.json")});
}

TEST(JsonFileStore, ReportsWhatWentWrongAndWhere)
{
    TestFolder folder;
    const QString notJson = folder.write(QStringLiteral("broken.json"), "[{");
    const QString empty = folder.write(QStringLiteral("empty.json"), "");
    const QString blocker = folder.write(QStringLiteral("blocker"), "a file, not a folder");

    for (const QString& path : {notJson, empty}) {
        SCOPED_TRACE(path.toStdString());
        try {
            JsonFileStore::read(path);
            ADD_FAILURE() << "read succeeded";
        } catch (const JsonFileError& error) {
            EXPECT_EQ(error.kind(), JsonFileError::Kind::damaged);
            EXPECT_EQ(error.path(), path);
            EXPECT_TRUE(error.errorDescription().startsWith(path + QStringLiteral(" is damaged: not valid JSON: ")));
        }
    }

    const QString insideFile = blocker + QStringLiteral("/store.json");
    try {
        JsonFileStore::write(insideFile, QJsonDocument(QJsonArray {}));
        ADD_FAILURE() << "write succeeded";
    } catch (const JsonFileError& error) {
        EXPECT_EQ(error, JsonFileError::unwritable(insideFile, QStringLiteral("its folder could not be created")));
        EXPECT_EQ(error.errorDescription(),
                  QStringLiteral("Could not write %1: its folder could not be created").arg(insideFile));
    }
}

TEST(JsonFileStore, UnreadableAndUnwritableFilesStayAsTheyWere)
{
    TestFolder folder;
    const QString path = folder.write(QStringLiteral("locked/store.json"), "[1]");
    velmora::test::openForOthers(folder.file(QStringLiteral("locked")));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const int status = velmora::test::runAsUnprivileged([&path] {
        try {
            JsonFileStore::read(path);
            return 1;
        } catch (const JsonFileError& error) {
            if (error.kind() != JsonFileError::Kind::unreadable)
                return 2;
        }
        try {
            JsonFileStore::write(path, QJsonDocument(QJsonArray {2}));
            return 3;
        } catch (const JsonFileError& error) {
            return error.kind() == JsonFileError::Kind::unwritable ? 0 : 4;
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(contents(path), QByteArray("[1]"));
}
