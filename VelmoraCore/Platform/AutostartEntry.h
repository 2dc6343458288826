#pragma once

#include "Platform/UniqueFd.h"

#include <QString>

namespace velmora {

// "Open at login" as XDG autostart has it: a desktop
// entry in $XDG_CONFIG_HOME/autostart/ that the session starts at login.
// A plain value; its operations touch only that one file.
class AutostartEntry {
public:
    enum class Status { notRegistered, enabled };

    static constexpr auto defaultFileName = "quenfold.desktop";

    // `configHome` is the folder holding "autostart" ($XDG_CONFIG_HOME).
    AutostartEntry(QString configHome, QString fileName = QString::fromLatin1(defaultFileName));
    // $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    static QString defaultConfigHome();

    QString path() const;
    // Enabled when the entry exists and is not hidden or disabled in it.
    Status status() const;

    // Writes the entry (atomically, folders made as needed) so that the
    // session runs `executable` with no arguments as `name`. The autostart
    // folder is opened without following a link at its name (ELOOP or
    // ENOTDIR), so no file elsewhere is ever replaced. Throws PlatformError.
    void enable(const QString& executable, const QString& name) const;
    // Removes the entry; nothing to do when it is missing. A link at the
    // autostart folder's name is refused as in enable(). Throws PlatformError.
    void disable() const;

    // One argument of an Exec line: quoted when it holds a reserved
    // character, with '"', '`', '$' and '\' escaped inside the quotes and
    // '%' doubled, so it stays one argument whatever it holds.
    static QString quoteExecArgument(const QString& argument);
    // A value of type string as written in the file: '\', newline, tab and
    // carriage return escaped.
    static QString escapeValue(const QString& value);

private:
    // The autostart folder, reached from the configuration folder without
    // following a link. Throws PlatformError.
    UniqueFd openFolder(bool create) const;

    QString m_configHome;
    QString m_fileName;
};

} // namespace velmora
