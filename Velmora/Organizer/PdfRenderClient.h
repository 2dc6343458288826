#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QStringList>

#include <chrono>

class QProcess;
class QTimer;

namespace velmora::app {

// How the PDF helper process is started and bounded.
struct PdfRenderLimits {
    // The helper program and the arguments before the file's path.
    QString program;
    QStringList arguments;
    // Wall-clock bounds: from the start until the page count has arrived,
    // and from a page's request until its picture has arrived.
    std::chrono::milliseconds openTime {10'000};
    std::chrono::milliseconds pageTime {10'000};
    // Address space of the helper (RLIMIT_AS). Under AddressSanitizer, whose
    // shadow memory alone is far larger, the bound is on the resident size,
    // which the sanitizer itself watches instead.
    qint64 memoryBytes = qint64(1) << 30;
    // Processor time of the helper over its whole life (RLIMIT_CPU).
    int cpuSeconds = 60;

    // This program itself, started with the helper's argument.
    static PdfRenderLimits ownProgram();
};

// The window's side of one PDF drawn by a helper process: the program in its
// render mode (PdfRenderHelper), under the bounds of PdfRenderLimits. A file
// that loops, explodes or never finishes takes the helper with it, never the
// window: at the bound the helper is killed and failed() is signalled.
// Everything the helper sends is checked before it is used (it may be
// under the file's control).
//
// The helper is started by the constructor and killed by the destructor,
// which does not wait for a stuck helper beyond its death. Main thread.
class PdfRenderClient : public QObject {
    Q_OBJECT
public:
    PdfRenderClient(const QString& path, const PdfRenderLimits& limits, QObject* parent = nullptr);
    ~PdfRenderClient() override;

    // The pages to draw next, `width` pixels wide, most wanted first; replaces
    // the earlier wish. One page is drawn at a time.
    void want(const QList<int>& pages, int width);
    bool hasFailed() const { return m_failed; }
    // The helper's process id while it runs, for tests; 0 otherwise.
    qint64 processId() const;

signals:
    // The page count and the sizes in points of the first pages.
    void opened(int pageCount, const QList<QSizeF>& sizes);
    void pageDrawn(int index, QSizeF pointSize, const QImage& image);
    // The helper could not open the file, broke a bound or the protocol, or
    // ended; nothing more comes.
    void failed();

private:
    void readFrames();
    void requestNext();
    // Kills the helper and logs `why`.
    void fail(const QString& why);

    PdfRenderLimits m_limits;
    QProcess* m_process;
    QTimer* m_deadline;
    QByteArray m_buffer;
    int m_pageCount = 0;
    QList<int> m_wanted;
    int m_width = 0;
    // The page asked for and its width, -1 while none is.
    int m_pending = -1;
    int m_pendingWidth = 0;
    bool m_failed = false;
};

} // namespace velmora::app
