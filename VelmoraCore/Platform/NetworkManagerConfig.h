#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// NetworkManager's own configuration as the daemon merges it: the snippets of
// /usr/lib/NetworkManager/conf.d (unless a snippet of the same name in
// /etc/…/conf.d or /run/…/conf.d takes their place), then
// /etc/NetworkManager/NetworkManager.conf, then the snippets of
// /run/NetworkManager/conf.d and /etc/NetworkManager/conf.d in the order of
// their names (/etc's where both have one). A later value of a key wins.
// Only "*.conf" files are read; a file that is missing or that SmallFile
// does not read (unreadable, no regular file, too large) adds nothing.
// A plain value; reads the files once, when made.
class NetworkManagerConfig {
public:
    // `root` stands for "/" (tests build the tree in a folder of their own).
    explicit NetworkManagerConfig(const QString& root = QStringLiteral("/"));

    // The merged value of `key` in `group`, escapes (\s, \n, \t, \r, \\)
    // undone as GLib's key files do; absent when no file sets it.
    std::optional<QString> value(const QString& group, const QString& key) const;

    // The files read, in order (for the diagnostics).
    const QStringList& files() const { return m_files; }

    // Merges the key-file `text` into `values` ("group\nkey" -> value).
    static void merge(const QByteArray& text, QHash<QString, QString>& values);

private:
    QStringList m_files;
    QHash<QString, QString> m_values;
};

} // namespace velmora
