#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>

namespace velmora {

// The login items the user turned off here ("disabled-login-items.json" in
// the data folder): System Events forgets a deleted login item, so this file
// is the only place it lives on until it is turned on again. A JSON array of
// {"name", "path", "hidden"} objects, written atomically with mode 0600.
// A value naming the file; the lock is shared by every value of one path.
class DisabledLoginItems {
public:
    static constexpr auto fileName = "disabled-login-items.json";

    struct Entry {
        // The login item's name, the identity of an entry.
        QString name;
        // The application re-created as a login item when turned on.
        QString path;
        bool hidden = false;

        bool operator==(const Entry&) const = default;
    };

    explicit DisabledLoginItems(QString path);
    // The file in the application data folder.
    static QString defaultPath();

    const QString& path() const { return m_path; }

    // The remembered entries; none when there is no file. Throws
    // PlatformError when it cannot be read and DecodingError when it is not
    // such an array.
    QList<Entry> read() const;
    // Writes the list (an empty list as "[]"), the folder made as needed.
    // Throws PlatformError.
    void save(const QList<Entry>& entries) const;

    // The one lock of this file in the process: held from a read through its
    // write by every change and by each scan's listing and prune, so that a
    // prune never drops what a change is about to remember.
    std::mutex& lock() const;

    static QByteArray encode(const QList<Entry>& entries);
    // Throws DecodingError.
    static QList<Entry> decode(const QByteArray& bytes);

private:
    QString m_path;
};

} // namespace velmora
