#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>

namespace velmora::app {

// What the preview window shows of one file: the picture of an image (turned
// as its orientation says), the pages of a PDF, the start of a text file, or
// only the file's facts. A plain value, made on a worker thread by load().
// A PDF is only recognised here, never opened: the window has its pages
// drawn by a helper process (PdfRenderClient), as the file is not trusted.
struct FilePreviewContent {
    enum class Kind { image, pdf, text, facts, missing };

    // Text files are shown up to this many bytes.
    static constexpr qint64 textLimit = 1024 * 1024;
    // Images are decoded no larger than this on their longer side.
    static constexpr int imageLimit = 2048;

    Kind kind = Kind::missing;
    QString path;
    QString name;
    QImage image;
    QString text;
    // The text was cut at textLimit.
    bool truncated = false;
    qint64 sizeBytes = 0;
    std::optional<QDateTime> modified;
    QString mimeComment;
    // The pages of a PDF, once its helper has counted them; 0 until then.
    int pageCount = 0;

    // Reads what the preview needs of `path`; never throws. Any thread.
    static FilePreviewContent load(const QString& path);
};

} // namespace velmora::app
