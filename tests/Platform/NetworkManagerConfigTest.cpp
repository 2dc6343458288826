/*
 * Builds a small root folder of configuration files and checks which value wins for each key, and
 * which files were read. NetworkManagerConfig does its reading in the constructor, so the files
 * are written before it is made; value() and files() then report the merged result. The static
 * merge() is fed text directly, to pin down line parsing without any files.
 */
#include "Platform/NetworkManagerConfig.h"

#include "Support/TestEnv.h"

#include <gtest/gtest.h>

using namespace velmora;

// The daemon's own order: the system snippets (unless shadowed by name), the
// main file, then the /run and /etc snippets by name, /etc's where both have one.
TEST(NetworkManagerConfig, MergesTheFilesInTheDaemonsOrder)
{
    test::TestFolder folder;
    const QString root = folder.mkdir(QStringLiteral("root"));
    const auto write = [&](const char* relative, const char* text) {
        folder.write(QStringLiteral("root/") + QString::fromLatin1(relative), text);
    };
    // Each letter shows how far a key gets overridden: a and e are set here alone, b is replaced
    // by the main file, c by main and then run, d by run and then etc.
    write("usr/lib/NetworkManager/conf.d/10-a.conf", "[g]\na=lib\nb=lib\nc=lib\nd=lib\ne=lib\n");
    write("usr/lib/NetworkManager/conf.d/20-shadowed.conf", "[g]\nf=shadowed lib\n");
    write("etc/NetworkManager/NetworkManager.conf", "[g]\nb=main\nc=main\n");
    write("run/NetworkManager/conf.d/30-run.conf", "[g]\nc=run\nd=run\n");
    // Holding nothing but a comment, this still hides the lib snippet of the same name, so f has
    // no value at all. It counts as a file read, so files() lists it.
    write("etc/NetworkManager/conf.d/20-shadowed.conf", "# only a comment\n");
    write("etc/NetworkManager/conf.d/40-etc.conf", "[g]\nd=etc\n[other]\ne=other\n");
    write("run/NetworkManager/conf.d/40-etc.conf", "[g]\nd=run 40\n");
    // By name this would come last and win for a, so the value "lib" shows that the suffix is
    // checked.
    write("etc/NetworkManager/conf.d/50-skipped.txt", "[g]\na=not a .conf file\n");

    const NetworkManagerConfig config(root);
    const QString g = QStringLiteral("g");
    EXPECT_EQ(config.value(g, QStringLiteral("a")), QStringLiteral("lib"));
    EXPECT_EQ(config.value(g, QStringLiteral("b")), QStringLiteral("main"));
    EXPECT_EQ(config.value(g, QStringLiteral("c")), QStringLiteral("run"));
    EXPECT_EQ(config.value(g, QStringLiteral("d")), QStringLiteral("etc"));
    EXPECT_EQ(config.value(g, QStringLiteral("e")), QStringLiteral("lib"));
    EXPECT_EQ(config.value(g, QStringLiteral("f")), std::nullopt);
    EXPECT_EQ(config.value(QStringLiteral("other"), QStringLiteral("e")), QStringLiteral("other"));
    // The snippets of both folders are sorted together by file name: 20 from /etc, 30 from /run,
    // 40 from /etc.
    EXPECT_EQ(config.files(), (QStringList{root + "/usr/lib/NetworkManager/conf.d/10-a.conf",
                                           root + "/etc/NetworkManager/NetworkManager.conf",
                                           root + "/etc/NetworkManager/conf.d/20-shadowed.conf",
                                           root + "/run/NetworkManager/conf.d/30-run.conf",
                                           root + "/etc/NetworkManager/conf.d/40-etc.conf"}));
    // A root that does not exist is no error; it gives an empty list.
    EXPECT_EQ(NetworkManagerConfig(folder.file(QStringLiteral("nothing"))).files(), QStringList{});
}

TEST(NetworkManagerConfig, ReadsKeyFileLinesAsGLibDoes)
{
    QHash<QString, QString> values;
    NetworkManagerConfig::merge("key=before any group\n"
                                "  # a comment\n"
                                "[connectivity]\n"
                                "  uri = http://check.example/  \n"
                                "response=Online\\sand\\\\ok\\q\n"
                                "=no key\n"
                                "[broken\n"
                                "uri=in a broken group\n",
                                values);
    // The hash key is group, newline, key. Lines before a group, without a key or under a
    // malformed header are dropped, and "[broken" also ends the group before it: otherwise its uri
    // would replace the first one. Backslash sequences stay as written.
    EXPECT_EQ(values, (QHash<QString, QString>{{QStringLiteral("connectivity\nuri"), QStringLiteral("http://check.example/")},
                                               {QStringLiteral("connectivity\nresponse"),
                                                QStringLiteral("Online\\sand\\\\ok\\q")}}));
}
