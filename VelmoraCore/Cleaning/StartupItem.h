#pragma once

#include "Store/EnumText.h"

#include <QString>

namespace velmora {

// One program that starts by itself: a login item (an app opened at login;
// here an XDG autostart entry), an agent of the user or of all users (a
// launchd job, here a systemd user unit) or a system daemon (never changed).
struct StartupItem {
    enum class Kind { loginItem, userAgent, globalAgent, systemDaemon };

    Kind kind = Kind::loginItem;
    // The job label or unit name of an agent or daemon; the name of a login
    // item (here the autostart file's name).
    QString identifier;
    // What the user sees.
    QString name;
    // The job's property list or unit file; the login item's application
    // (here its autostart file).
    QString path;
    bool isEnabled = false;
    // A login item that opens hidden; always false for the other kinds.
    bool startsHidden = false;

    // The kind's raw value, ':' and the identifier ("userAgent:net.sample.sync").
    QString id() const;
    // Everything but a system daemon.
    bool canToggle() const { return kind != Kind::systemDaemon; }

    bool operator==(const StartupItem&) const = default;
};

// The label rule: a non-empty label of at most 200 characters, each a
// letter, a number, '.', '_' or '-', not beginning with "com.apple.". Only
// such labels (job labels, unit and autostart file names) are listed or
// switched, so a name never reads as an option or a path.
bool isChangeableStartupLabel(const QString& label);

QString toRaw(StartupItem::Kind kind);
template <>
QList<StartupItem::Kind> allCases<StartupItem::Kind>();

} // namespace velmora
