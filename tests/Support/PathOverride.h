#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace velmora::test {

// Sets an environment variable for its lifetime; the earlier value (or its
// absence) comes back afterwards.
class EnvOverride {
public:
    EnvOverride(const char* name, const QString& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_saved(qgetenv(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    ~EnvOverride()
    {
        if (m_had)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_saved;
};

// Points PATH at `folder` for its lifetime: the programs a test installs
// there are the only ones found.
class PathOverride : public EnvOverride {
public:
    explicit PathOverride(const QString& folder) : EnvOverride("PATH", folder) {}
};

} // namespace velmora::test
