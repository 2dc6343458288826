/*
 * Checks which paths a DirectoryAuthorizer lets through for a given set of root folders.
 * authorize() returns the canonical path or throws a ToolError, and outcome() turns both into one
 * string so that a table row can expect either. A path passes when its resolved form lies under a
 * root and not in one of the home's excluded areas, unless a root reaches into that area. The
 * tests build real folders, links and, with enough rights, a bind mount in a temporary home,
 * because the answer depends on the file system as well as on the text.
 */
#include "Store/DirectoryAuthorizer.h"
#include "Store/ToolError.h"
#include "Support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/mount.h>

using namespace velmora;

namespace {

// The outcome of authorize(): the canonical path, or the refusal's text.
QString outcome(const DirectoryAuthorizer& authorizer, const QString& path)
{
    try {
        // Called without an origin, the path is handled like typed text: blanks and line breaks
        // around it are trimmed.
        return authorizer.authorize(path);
    } catch (const ToolError& error) {
        return QStringLiteral("refused: ") + error.errorDescription();
    }
}

QString refused(const QString& path, const QStringList& roots)
{
    // Builds the expected text from the same ToolError, so a change of wording does not break the
    // tests. Both the path and the roots must be given in canonical form, since the refusal names
    // the resolved path.
    return QStringLiteral("refused: ") + ToolError::pathNotAuthorized(path, roots).errorDescription();
}

// A test folder whose home is given canonically (the test root may lie behind a link).
struct Home {
    // Must stay ahead of path: members are initialised in order of declaration, and path asks this
    // folder for its home.
    test::TestFolder folder;
    QString path = DirectoryAuthorizer::realPath(folder.home()).value();
};

} // namespace

TEST(DirectoryAuthorizer, HomeKeepsItsPrivateAreasClosed)
{
    Home home;
    const QString h = home.path;
    // Just two of the closed areas are created. The others are missing on disk and must be refused
    // all the same.
    home.folder.mkdir(QStringLiteral("home/.ssh"));
    home.folder.mkdir(QStringLiteral("home/.local/share/Trash/files"));
    const DirectoryAuthorizer authorizer({h});
    // These names merely begin like an excluded one, such as .sshkeys beside .ssh, so exclusion
    // has to compare whole path components. None of these files exists, which does not prevent
    // authorization.
    const QStringList allowed{
        "Documents/a.txt", ".sshkeys/id", ".configuration/x", ".localized", "Library2/x", ".Trashcan", ".aws2",
    };
    const QStringList closed{
        "Library/Caches/x", ".ssh", ".ssh/id_rsa", ".gnupg/pubring.kbx", ".aws/credentials", ".azure/x", ".kube/config",
        ".docker/config.json", ".config/gcloud/credentials.db", ".netrc", ".Trash/old.txt", ".config/app/settings.ini",
        ".local/share/Trash/files/a", ".cache/thumbnails/x", ".pki/nssdb", ".mozilla/firefox/x",
        ".thunderbird/y", ".password-store/mail.gpg",
    };
    for (const QString& relative : allowed) {
        SCOPED_TRACE(relative.toStdString());
        // The home is already canonical and the names hold no links, so the path comes back
        // unchanged.
        EXPECT_EQ(outcome(authorizer, h + u'/' + relative), h + u'/' + relative);
    }
    for (const QString& relative : closed) {
        SCOPED_TRACE(relative.toStdString());
        EXPECT_EQ(outcome(authorizer, h + u'/' + relative), refused(h + u'/' + relative, {h}));
    }
}

TEST(DirectoryAuthorizer, RootInsideAnExcludedAreaOpensOnlyThatRoot)
{
    Home home;
    const QString h = home.path;
    // The two narrower roots lie inside the excluded Library and .config. Each opens its own
    // subtree, while neighbours such as Library/Preferences and .config/other.ini stay closed
    // although the home is a root too.
    const DirectoryAuthorizer caches({h, h + "/Library/Caches", h + "/.config/quenfold"});
    EXPECT_EQ(outcome(caches, h + "/Library/Caches/x"), h + "/Library/Caches/x");
    EXPECT_EQ(outcome(caches, h + "/Library/Preferences/y"),
              refused(h + "/Library/Preferences/y", caches.rootPaths()));
    EXPECT_EQ(outcome(caches, h + "/.config/quenfold/rules.json"), h + "/.config/quenfold/rules.json");
    EXPECT_EQ(outcome(caches, h + "/.config/other.ini"), refused(h + "/.config/other.ini", caches.rootPaths()));

    // A root that is the excluded area itself opens all of it, so Library/Preferences is allowed
    // here.
    const DirectoryAuthorizer library({h, h + "/Library"});
    EXPECT_EQ(outcome(library, h + "/Library/Preferences/y"), h + "/Library/Preferences/y");
}

TEST(DirectoryAuthorizer, CanonicalisesTildeAndDotSegments)
{
    Home home;
    const QString h = home.path;
    const DirectoryAuthorizer authorizer({QStringLiteral("~/")});
    // The root given as "~/" is stored expanded and without its trailing slash.
    EXPECT_EQ(authorizer.rootPaths(), QStringList{h});
    struct Case {
        const char* name;
        QString input;
        QString expected;
    };
    // From h/Documents, two ".." steps lead to the folder above the home, so the refusal names
    // that folder's "outside". A tilde with a known user name gives that user's home, hence
    // /root/x, while an unknown name is left as it stands and so counts as a relative path. The
    // NUL is added as a QChar because a plain string literal would end at it.
    const Case cases[] = {
        {"tilde alone", "~", h},
        {"tilde with dot segments", "~/Documents/../Downloads/./f", h + "/Downloads/f"},
        {"blanks and line breaks around", "  ~/Music/a.mp3\n", h + "/Music/a.mp3"},
        {"doubled slashes", h + "//Documents///x", h + "/Documents/x"},
        {"climbing out of home", h + "/Documents/../../outside",
         refused(DirectoryAuthorizer::realPath(home.folder.path()).value() + "/outside", {h})},
        {"another user's home", "~root/x", refused("/root/x", {h})},
        {"unknown user stays relative", "~nosuchuser7214/x",
         "refused: Invalid arguments: path must be absolute (start with / or ~). Authorized directories: " + h},
        {"relative path", "Documents/x",
         "refused: Invalid arguments: path must be absolute (start with / or ~). Authorized directories: " + h},
        {"empty path", " \t\n", "refused: Invalid arguments: path must not be empty"},
        {"NUL character", QString(h + "/a") + QChar(u'\0') + "b",
         "refused: Invalid arguments: path contains a NUL character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(authorizer, c.input), c.expected);
    }
}

TEST(DirectoryAuthorizer, SymbolicLinksAreJudgedByTheirTarget)
{
    Home home;
    const QString h = home.path;
    home.folder.mkdir(QStringLiteral("home/Documents"));
    home.folder.mkdir(QStringLiteral("home/.ssh"));
    home.folder.mkdir(QStringLiteral("home/Real"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc"), h + "/Documents/etc-link"));
    ASSERT_TRUE(QFile::link(h + "/.ssh", h + "/Documents/keys"));
    ASSERT_TRUE(QFile::link(h + "/Real", h + "/Documents/real-link"));
    // /etc is resolved too, so the expected refusals hold even where it is a link itself.
    const QString etc = DirectoryAuthorizer::realPath(QStringLiteral("/etc")).value();
    const DirectoryAuthorizer authorizer({h});

    // The refusal names the target, not the link. Being reached from inside Documents gives the
    // target no rights.
    EXPECT_EQ(outcome(authorizer, h + "/Documents/etc-link"), refused(etc, {h}));
    EXPECT_EQ(outcome(authorizer, h + "/Documents/etc-link/passwd"), refused(etc + "/passwd", {h}));
    // The target lies under the root h but in its excluded .ssh, so the exclusion is applied after
    // the link is resolved.
    EXPECT_EQ(outcome(authorizer, h + "/Documents/keys/id_ed25519"), refused(h + "/.ssh/id_ed25519", {h}));
    // "new/file.txt" does not exist yet. The existing part is resolved through the link, and the
    // missing rest is appended to it.
    EXPECT_EQ(outcome(authorizer, h + "/Documents/real-link/new/file.txt"), h + "/Real/new/file.txt");

    // An authorised folder given through a link is stored as its target.
    const DirectoryAuthorizer throughLink({h + "/Documents/real-link"});
    EXPECT_EQ(throughLink.rootPaths(), QStringList{h + "/Real"});
}

TEST(DirectoryAuthorizer, RefusesEverythingWithoutRoots)
{
    // Neither a relative path nor a blank one can serve as a root, so both are dropped and no root
    // is left.
    const DirectoryAuthorizer none({QStringLiteral("relative/only"), QStringLiteral("  ")});
    EXPECT_TRUE(none.rootPaths().isEmpty());
    for (const QString& path : {QString(), QStringLiteral("/"), QStringLiteral("x")}) {
        SCOPED_TRACE(path.toStdString());
        // The lack of roots is reported before the path is looked at. Otherwise the empty path and
        // the relative "x" would get their own messages about invalid arguments.
        EXPECT_EQ(outcome(none, path),
                  QStringLiteral("refused: No directories are authorized. Add one in Settings › Folders first."));
    }
    EXPECT_FALSE(none.isAuthorized(QStringLiteral("/")));
}

TEST(DirectoryAuthorizer, DefaultExcludedAreasInOrder)
{
    // List equality also compares positions, so adding or moving an area means changing this list
    // too.
    EXPECT_EQ(DirectoryAuthorizer::defaultExcludedPaths(QStringLiteral("/home/u")),
              (QStringList{"/home/u/Library", "/home/u/.ssh", "/home/u/.gnupg", "/home/u/.aws", "/home/u/.azure",
                           "/home/u/.kube", "/home/u/.docker", "/home/u/.config/gcloud", "/home/u/.netrc",
                           "/home/u/.Trash", "/home/u/.config", "/home/u/.local", "/home/u/.cache", "/home/u/.pki",
                           "/home/u/.mozilla", "/home/u/.thunderbird", "/home/u/.password-store"}));
}

TEST(DirectoryAuthorizer, PathRoutines)
{
    struct Descendant {
        const char* path;
        const char* root;
        bool expected;
    };
    // A path counts as a descendant of itself, and "/a/bc" is not inside "/a/b" because whole
    // components are compared. "a//b/" is read as "/a/b", and case matters, so "/A/b" is not under
    // "/a".
    const Descendant descendants[] = {
        {"/a/b/c", "/a/b", true}, {"/a/b", "/a/b", true},  {"/a/bc", "/a/b", false}, {"/x", "/", true},
        {"/a", "/a/b", false},    {"a//b/", "/a/b", true}, {"/A/b", "/a", false},
    };
    for (const Descendant& c : descendants) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.root);
        EXPECT_EQ(DirectoryAuthorizer::isDescendant(QString::fromUtf8(c.path), QString::fromUtf8(c.root)), c.expected);
    }
    // Works on the text alone. In "/a/./b/../c" the "." is skipped and ".." removes "b", leaving
    // "/a/c". A ".." at the top stays at "/", and a missing leading slash is added, so an empty
    // string becomes "/".
    const std::pair<const char*, const char*> lexical[] = {
        {"/a/./b/../c", "/a/c"}, {"/../..", "/"}, {"a/b", "/a/b"}, {"//a//b//", "/a/b"}, {"", "/"}, {"/a/b/..", "/a"},
    };
    for (const auto& [input, expected] : lexical) {
        SCOPED_TRACE(input);
        EXPECT_EQ(DirectoryAuthorizer::lexicallyNormalize(QString::fromUtf8(input)), QString::fromUtf8(expected));
    }
}

TEST(DirectoryAuthorizer, TildeHelpers)
{
    Home home;
    // Uses the home as the folder gives it, not its canonical form, because expandTilde() does not
    // resolve links.
    const QString h = home.folder.home();
    EXPECT_EQ(DirectoryAuthorizer::expandTilde(QStringLiteral("~")), h);
    EXPECT_EQ(DirectoryAuthorizer::expandTilde(QStringLiteral("~/a/b")), h + "/a/b");
    // A tilde is expanded at the start of a path only.
    EXPECT_EQ(DirectoryAuthorizer::expandTilde(QStringLiteral("/a/~")), QStringLiteral("/a/~"));
    EXPECT_EQ(DirectoryAuthorizer::abbreviateTilde(h), QStringLiteral("~"));
    EXPECT_EQ(DirectoryAuthorizer::abbreviateTilde(h + "/a/b"), QStringLiteral("~/a/b"));
    // A sibling whose name merely starts with the home's name is left alone; a plain prefix test
    // would turn it into "~2/a".
    EXPECT_EQ(DirectoryAuthorizer::abbreviateTilde(h + "2/a"), h + "2/a");
    EXPECT_EQ(DirectoryAuthorizer::abbreviateTilde(QStringLiteral("/etc")), QStringLiteral("/etc"));
}

TEST(DirectoryAuthorizer, AttacksOnTheGateAreRefusedOrTakenLiterally)
{
    Home home;
    const QString h = home.path;
    home.folder.mkdir(QStringLiteral("home/r/deep/inner"));
    home.folder.mkdir(QStringLiteral("home/r/mounted"));
    home.folder.mkdir(QStringLiteral("home/other"));
    home.folder.write(QStringLiteral("home/outside/secret.txt"), "s");
    // The link sits inside the root r but leads to h/other, outside it. The row about ".." below
    // depends on this.
    ASSERT_TRUE(QFile::link(h + "/other", h + "/r/deep/away"));
    const QString r = h + "/r";
    const DirectoryAuthorizer authorizer({r});
    // Both gates are built before anything is mounted, so the mount has to be noticed when
    // authorize() runs.
    const DirectoryAuthorizer bothRoots({r, r + "/mounted"});

    // Stays false without root rights or when mount() fails; the two rows that need the mount are
    // then skipped.
    bool bound = false;
    if (test::isRoot()) {
        const QByteArray from = QFile::encodeName(h + "/outside");
        const QByteArray to = QFile::encodeName(r + "/mounted");
        bound = ::mount(from.constData(), to.constData(), nullptr, MS_BIND, nullptr) == 0;
    }

    struct Row {
        const char* name;
        const DirectoryAuthorizer* gate;
        QString path;
        // A program's path is taken literally, including blanks at its end, which are legal in
        // file names. Typed text is trimmed.
        DirectoryAuthorizer::PathOrigin origin;
        QString expected;
        bool needsMount = false;
    };
    const auto program = DirectoryAuthorizer::PathOrigin::program;
    const auto typed = DirectoryAuthorizer::PathOrigin::typed;
    // In the row with "away", the link leads to h/other and ".." from there to h, so the path is
    // h/outside/secret.txt and is refused. Cancelling "away/.." as text would give
    // r/deep/outside/secret.txt, wrongly inside the root. A bind mount leaves no trace in the
    // resolved path, so a prefix test alone would let it pass; it is accepted where the mount
    // point is a root of its own.
    const Row rows[] = {
        {"a trailing space is part of the program's name", &authorizer, r + "/notes ", program, r + "/notes "},
        {"a trailing line break too", &authorizer, r + "/notes\n", program, r + "/notes\n"},
        {"typed text is trimmed", &authorizer, "  " + r + "/notes \n", typed, r + "/notes"},
        {"links resolve before ..", &authorizer, r + "/deep/away/../outside/secret.txt", program,
         refused(h + "/outside/secret.txt", {r})},
        {".. without links stays inside", &authorizer, r + "/deep/inner/../x", program, r + "/deep/x"},
        {".. of a missing tail", &authorizer, r + "/deep/missing/../x", program, r + "/deep/x"},
        {"an outside folder bind-mounted inside", &authorizer, r + "/mounted/secret.txt", program,
         refused(r + "/mounted/secret.txt", {r}), true},
        {"the bind mount's place is itself a root", &bothRoots, r + "/mounted/secret.txt", program,
         r + "/mounted/secret.txt", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsMount && !bound)
            continue;
        QString got;
        // outcome() takes no origin, so its conversion of a refusal to text is repeated here.
        try {
            got = row.gate->authorize(row.path, row.origin);
        } catch (const ToolError& error) {
            got = QStringLiteral("refused: ") + error.errorDescription();
        }
        // Not a fatal assertion, so the loop goes on after a mismatch and the unmount below is
        // still reached.
        EXPECT_EQ(got, row.expected);
    }
    // The mount would outlive the test process, so it is removed here. MNT_DETACH takes it out of
    // the tree even while it is in use.
    if (bound)
        ::umount2(QFile::encodeName(r + "/mounted").constData(), MNT_DETACH);
}
