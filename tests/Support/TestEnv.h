#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace velmora::test {

// The base folder of all test folders: $QUENFOLD_TEST_ROOT, or
// ~/quenfold-test-area. Never under /tmp or /var, which the engines treat
// as protected. Read once, before any test moves HOME.
QString testRoot();

// A fresh folder of the running test under testRoot(), with HOME and the
// XDG_* variables pointed into it (home/, home/.local/share, home/.config,
// home/.cache) for its lifetime. Removed again when it ends.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const QString& path() const { return m_path; }
    QString home() const { return m_path + QStringLiteral("/home"); }
    // Absolute path of `relative` inside the folder.
    QString file(const QString& relative) const;
    // Writes `bytes` to `relative` (parents created); returns the path.
    QString write(const QString& relative, const QByteArray& bytes = {}) const;
    // Writes a /bin/sh script with `body` to `relative`, mode 0755; returns
    // the path.
    QString writeScript(const QString& relative, const QByteArray& body) const;
    // Creates the folder `relative` (parents too); returns the path.
    QString mkdir(const QString& relative) const;

private:
    QString m_path;
    QByteArray m_savedEnv[5];
    bool m_hadEnv[5] = {};
};

// The bytes of the file at `path`; "<missing>" when it cannot be read, so
// that a missing file never matches the contents a test expects.
QByteArray contents(const QString& path);

// Makes a symbolic link at `link` pointing to `target`; fails the test when
// it cannot.
void makeLink(const QString& target, const QString& link);

bool isRoot();

// Runs `check` in a forked child that first drops to uid/gid 65534 (when
// root) and returns its exit status (0..255), or -1 when the child could not
// run. For "unreadable" cases, which root would pass for the wrong reason.
// `check` must only touch memory and the file system and return quickly.
int runAsUnprivileged(const std::function<int()>& check);

// Makes `path` and its parents up to testRoot() traversable for others, so
// an unprivileged child can reach it.
void openForOthers(const QString& path);

} // namespace velmora::test
