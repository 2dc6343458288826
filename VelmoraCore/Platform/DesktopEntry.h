#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace velmora {

// The [Desktop Entry] group of a freedesktop desktop entry file: its
// unlocalised keys with their values unescaped (\s \n \t \r \\). Other groups
// and localised keys ("Name[de]") are left out. Nothing it names is run.
// A value; reading is safe from any thread.
class DesktopEntry {
public:
    // Entries above this size are refused unread.
    static constexpr qint64 maximumBytes = 1 << 20;

    // Absent when the file cannot be read, is larger than maximumBytes, is
    // not a regular file (links are followed) or has no [Desktop Entry] group.
    static std::optional<DesktopEntry> read(const QString& path);
    static std::optional<DesktopEntry> parse(const QByteArray& data);
    // A key-file string value (desktop entries, GLib and NetworkManager
    // configuration) with its escapes \s \n \t \r \\ undone; any other
    // backslash is kept as written.
    static QString unescaped(const QString& raw);

    QString value(const QString& key) const { return m_values.value(key); }
    bool contains(const QString& key) const { return m_values.contains(key); }
    // "true" (the only true spelling of the format); anything else is false.
    bool isTrue(const QString& key) const { return m_values.value(key) == QLatin1String("true"); }
    // The program of Exec: its first word, quotes removed; empty without Exec.
    QString program() const;

private:
    QHash<QString, QString> m_values;
};

} // namespace velmora
