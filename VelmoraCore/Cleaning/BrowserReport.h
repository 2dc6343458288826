#pragma once

#include "Cleaning/BrowserDataKind.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// One kind of data of one browser: the existing files and folders that hold
// it (never empty in a scan result) and the bytes they took on disk when
// measured.
struct BrowserDataItem {
    QString browserID;
    BrowserDataKind kind = BrowserDataKind::cache;
    QStringList paths;
    qint64 sizeBytes = 0;

    // browserID + ":" + the kind's raw form ("chrome:cache"); unique in a report.
    QString id() const { return browserID + u':' + toRaw(kind); }
    bool operator==(const BrowserDataItem&) const = default;
};

// One browser found in the home folder.
struct BrowserInfo {
    QString id;
    QString name;
    // One of its programs ran when the report was made.
    bool isRunning = false;
    // One item per kind that has a path, in kind order.
    QList<BrowserDataItem> items;
    // A remark for the user, already translated.
    std::optional<QString> note;

    qint64 totalBytes() const;
    bool operator==(const BrowserInfo&) const = default;
};

// The result of a browser scan: the browsers found, in table order. Empty is valid.
struct BrowserReport {
    QList<BrowserInfo> browsers;

    qint64 totalBytes() const;
    bool operator==(const BrowserReport&) const = default;
};

} // namespace velmora
