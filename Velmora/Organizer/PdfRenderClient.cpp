#include "Organizer/PdfRenderClient.h"

#include "Organizer/PdfRenderProtocol.h"
#include "Store/FailureReason.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ADDRESS_SANITIZER 1
#endif
#endif

namespace velmora::app {

namespace {

namespace protocol = PdfRenderProtocol;

// A killed helper is gone at once; this only bounds a process the kernel
// keeps in an uninterruptible wait.
constexpr int killWaitMs = 1000;

#ifdef VELMORA_ADDRESS_SANITIZER
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif

} // namespace

PdfRenderLimits PdfRenderLimits::ownProgram()
{
    PdfRenderLimits limits;
    limits.program = QCoreApplication::applicationFilePath();
    limits.arguments = {QString::fromLatin1(protocol::renderArgument)};
    return limits;
}

PdfRenderClient::PdfRenderClient(const QString& path, const PdfRenderLimits& limits, QObject* parent)
    : QObject(parent), m_limits(limits), m_process(new QProcess(this)), m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] { fail(QStringLiteral("out of time")); });
    connect(m_process, &QProcess::readyReadStandardOutput, this, &PdfRenderClient::readFrames);
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        fail(status == QProcess::CrashExit ? QStringLiteral("ended by a signal")
                                           : QStringLiteral("ended with status %1").arg(code));
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A crash or a write to a helper that has just died is reported by
        // finished().
        if (error == QProcess::FailedToStart)
            fail(m_process->errorString());
    });
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);

    const rlim_t memory = rlim_t(std::max<qint64>(limits.memoryBytes, 0));
    const rlim_t cpu = rlim_t(std::max(limits.cpuSeconds, 1));
    if (addressSanitizer) {
        // The sanitizer reserves terabytes of address space for its shadow,
        // so RLIMIT_AS would stop the helper before main(); it watches the
        // resident size itself instead.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
        if (!options.isEmpty())
            options += u':';
        // It looks only now and then and lets the helper run on while it
        // reports, so it stops the helper well short of the bound.
        options += QStringLiteral("hard_rss_limit_mb=%1").arg(std::max<qint64>(1, limits.memoryBytes / 4 * 3 >> 20));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), options);
        m_process->setProcessEnvironment(environment);
    }
    // Runs in the child between fork and exec: only async-signal-safe calls.
    m_process->setChildProcessModifier([memory, cpu] {
        if (!addressSanitizer) {
            const rlimit space {memory, memory};
            ::setrlimit(RLIMIT_AS, &space);
        }
        const rlimit time {cpu, cpu};
        ::setrlimit(RLIMIT_CPU, &time);
        // A helper whose window died with it must not go on spinning.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    m_deadline->start(m_limits.openTime);
    m_process->start(m_limits.program, m_limits.arguments + QStringList {path});
}

PdfRenderClient::~PdfRenderClient()
{
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(killWaitMs);
    }
}

qint64 PdfRenderClient::processId() const
{
    return m_process->processId();
}

void PdfRenderClient::want(const QList<int>& pages, int width)
{
    m_wanted = pages;
    m_width = std::clamp(width, 1, protocol::pageWidthLimit);
    requestNext();
}

void PdfRenderClient::requestNext()
{
    if (m_failed || m_pageCount == 0 || m_pending >= 0)
        return;
    while (!m_wanted.isEmpty()) {
        const int page = m_wanted.takeFirst();
        if (page < 0 || page >= m_pageCount)
            continue;
        m_pending = page;
        m_pendingWidth = m_width;
        m_deadline->start(m_limits.pageTime);
        m_process->write(protocol::pageRequest(page, m_width));
        return;
    }
}

void PdfRenderClient::readFrames()
{
    m_buffer.append(m_process->readAllStandardOutput());
    while (!m_failed) {
        std::optional<protocol::Frame> frame;
        if (!protocol::takeFrame(m_buffer, frame)) {
            fail(QStringLiteral("a malformed frame"));
            return;
        }
        if (!frame)
            return;
        if (frame->kind == protocol::FrameKind::opened) {
            if (m_pageCount != 0) {
                fail(QStringLiteral("opened twice"));
                return;
            }
            m_deadline->stop();
            m_pageCount = frame->opened.pageCount;
            emit opened(m_pageCount, frame->opened.sizes);
        } else {
            // Only the page asked for, no wider than asked.
            const protocol::Page& page = frame->page;
            if (page.index != m_pending || page.image.width() > m_pendingWidth) {
                fail(QStringLiteral("a page not asked for"));
                return;
            }
            m_deadline->stop();
            m_pending = -1;
            emit pageDrawn(page.index, page.pointSize, page.image);
        }
        requestNext();
    }
}

void PdfRenderClient::fail(const QString& why)
{
    if (m_failed)
        return;
    m_failed = true;
    logSystemFailure(QStringLiteral("PDF helper stopped (%1):").arg(m_process->program()), why);
    m_deadline->stop();
    m_wanted.clear();
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning)
        m_process->kill();
    emit failed();
}

} // namespace velmora::app
