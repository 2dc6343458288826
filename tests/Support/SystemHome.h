#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QUuid>

namespace velmora::test {

// A home folder of one test's own in /var/home, where Fedora's image-based
// editions (Silverblue, Kinoite) keep their users' homes. Only root can make
// it; made() says whether it was. Removed with everything in it when the
// test ends, and /var/home too when this made it.
class SystemHome {
public:
    SystemHome()
    {
        m_madeParent = !QFileInfo::exists(QString::fromLatin1(parent));
        const QString path = QString::fromLatin1(parent) + QStringLiteral("/qf-test-")
                             + QUuid::createUuid().toString(QUuid::Id128).left(12);
        if (QDir().mkpath(path))
            m_path = path;
        else if (m_madeParent)
            QDir().rmdir(QString::fromLatin1(parent));
    }
    ~SystemHome()
    {
        if (m_path.isEmpty())
            return;
        QDir(m_path).removeRecursively();
        if (m_madeParent)
            QDir().rmdir(QString::fromLatin1(parent));
    }
    SystemHome(const SystemHome&) = delete;
    SystemHome& operator=(const SystemHome&) = delete;

    bool made() const { return !m_path.isEmpty(); }
    const QString& path() const { return m_path; }
    // Writes `bytes` to `relative` inside the home (parents made); the path.
    QString write(const QString& relative, const QByteArray& bytes = "x") const
    {
        const QString file = m_path + u'/' + relative;
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
        return file;
    }

private:
    static constexpr const char* parent = "/var/home";
    QString m_path;
    bool m_madeParent = false;
};

} // namespace velmora::test
