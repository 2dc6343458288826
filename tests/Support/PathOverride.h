#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <ctime>
#include <optional>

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

// Sets the process's time zone (TZ) for its lifetime; the C library and
// Qt's local times follow it at once, and again when it ends.
class ZoneOverride {
public:
    explicit ZoneOverride(const char* zone) : m_zone(std::in_place, "TZ", QString::fromLatin1(zone)) { ::tzset(); }
    ~ZoneOverride()
    {
        m_zone.reset();
        ::tzset();
    }
    ZoneOverride(const ZoneOverride&) = delete;
    ZoneOverride& operator=(const ZoneOverride&) = delete;

private:
    std::optional<EnvOverride> m_zone;
};

} // namespace velmora::test
