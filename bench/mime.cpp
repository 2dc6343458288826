// Times the mail decoding a scan and a preview do: the header blocks of
// 50,000 messages (headers, sender, date, unsubscribe link and category) and
// previewText over 1,000 raw messages up to 300,000 bytes, with python3's
// `email` module on the same header blocks for reference. Run
// `bench_mime --help` for the options.

#include "MailCorpus.h"

#include "Mail/MIME.h"
#include "Mail/MailCategorizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <ctime>

using namespace velmora;

namespace {

// The defaults for a run without options. parse() overwrites single fields and checks the result.
struct Settings {
    int headers = 50000;
    int bodies = 1000;
    qsizetype bodyBytes = 300000;
    unsigned seed = 42;
    int rounds = 3;
    QString dir = QStringLiteral("/home/quenfold-bench-mime");
};

// The length limit given to previewText in both the warm-up call and the timed ones, so the two
// exercise the same setting.
constexpr qsizetype kPreviewCharacters = 20000;

// CPU time of this thread: on a busy machine the wall time also counts the
// time other programs held the core.
double threadSeconds()
{
    // Seconds and nanoseconds are joined into one number: 1 s and 500,000,000 ns give 1.5. Work
    // that a measured call hands to another thread would not show up here.
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Keeps results alive so the work cannot be optimised away.
volatile qsizetype g_sink = 0;

// CPU seconds of one pass over the header blocks.
double headerPass(const QList<QByteArray>& blocks)
{
    const double start = threadSeconds();
    for (const QByteArray& block : blocks) {
        // The block is parsed once, and the steps below look fields up in the resulting map by
        // lower-case name.
        const MIME::HeaderMap headers = MIME::headers(block);
        const MIME::Address from = MIME::address(headers.value(QStringLiteral("from")));
        const QString subject = headers.value(QStringLiteral("subject"));
        const auto date = MIME::date(headers.value(QStringLiteral("date")));
        // A message without the header skips the link parser, so its cost is counted only where
        // there is something to parse.
        const auto link = headers.contains(QStringLiteral("list-unsubscribe"))
            ? MIME::unsubscribeURL(headers.value(QStringLiteral("list-unsubscribe")))
            : std::nullopt;
        const MailCategory category = MailCategorizer::categorize(from, subject, headers);
        // Each decoded value feeds the sum, so none of the steps above can be dropped as unused.
        // The assignment is written out because C++20 deprecates compound assignment to a
        // volatile.
        g_sink = g_sink + from.email.size() + subject.size() + (date ? 1 : 0) + (link ? 1 : 0) + int(category);
    }
    return threadSeconds() - start;
}

// Hands the blocks to python3 through a file and returns the CPU seconds of its fastest pass.
// Returns -1 if the file cannot be opened or the interpreter fails or runs too long.
double pythonPass(const Settings& settings, const QList<QByteArray>& blocks)
{
    QDir().mkpath(settings.dir);
    const QString path = settings.dir + QStringLiteral("/header-blocks.bin");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    // Each block is preceded by its length and a newline, because header blocks contain newlines
    // themselves. A 12-byte block is stored as "12", a newline and 12 bytes, and the reader then
    // jumps to the next length.
    for (const QByteArray& block : blocks)
        file.write(QByteArray::number(block.size()) + "\n" + block);
    file.close();
    // Loading and splitting the file happen before the clock starts. thread_time counts the CPU
    // time of one thread, like threadSeconds(), so the two results can be compared. The default
    // policy parses a header when it is read, which is why the fields are fetched inside the timed
    // loop.
    static const char* script = R"py(
import sys, time, email, email.policy
data = open(sys.argv[1], 'rb').read()
blocks = []
at = 0
while at < len(data):
    nl = data.index(b'\n', at)
    n = int(data[at:nl]); blocks.append(data[nl + 1:nl + 1 + n]); at = nl + 1 + n
best = None
for _ in range(int(sys.argv[2])):
    start = time.thread_time()
    for block in blocks:
        m = email.message_from_bytes(block, policy=email.policy.default)
        f = m['from']; s = m['subject']; d = m['date']
        try: d.datetime
        except Exception: pass
        m.get('list-unsubscribe'); m.get('list-id'); m.get('precedence'); m.get('auto-submitted')
    t = time.thread_time() - start
    best = t if best is None else min(best, t)
print(best)
)py";
    QProcess python;
    // The reference makes at most two passes, even when --rounds asks for more.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path,
                                             QString::number(std::min(settings.rounds, 2))});
    // The limit is 600,000 ms, ten minutes. The wait also returns false when python3 could not be
    // started.
    if (!python.waitForFinished(600000) || python.exitCode() != 0)
        return -1;
    QFile::remove(path);
    return python.readAllStandardOutput().trimmed().toDouble();
}

// Returns false for an unknown option, an option without its value or a number out of range. atoi
// turns text that is not a number into 0, so "--headers abc" is refused by the final check.
bool parse(int argc, char** argv, Settings& settings)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--headers" && hasValue)
            settings.headers = std::atoi(argv[++i]);
        else if (arg == "--bodies" && hasValue)
            settings.bodies = std::atoi(argv[++i]);
        else if (arg == "--body-bytes" && hasValue)
            settings.bodyBytes = std::atol(argv[++i]);
        else if (arg == "--seed" && hasValue)
            settings.seed = unsigned(std::atol(argv[++i]));
        else if (arg == "--rounds" && hasValue)
            settings.rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--dir" && hasValue)
            settings.dir = QString::fromLocal8Bit(argv[++i]);
        else
            return false;
    }
    // A body size of exactly 2000 is refused. Rounds need no check because they were already
    // raised to at least 1.
    return settings.headers > 0 && settings.bodies > 0 && settings.bodyBytes > 2000;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    if (!parse(argc, argv, settings)) {
        std::fprintf(stderr,
                     "usage: bench_mime [--headers N] [--bodies N] [--body-bytes B] [--seed S] [--rounds R] "
                     "[--dir PATH]\n  goals: %d header blocks in at most 0.5 s on one core; at most 20 ms per "
                     "300,000-byte preview\n",
                     settings.headers);
        return 2;
    }
    QCoreApplication app(argc, argv);
    bench::MailCorpus corpus(settings.seed);

    // The blocks are generated before any timing and reused for all rounds and for Python, so the
    // cost of making them stays out and both sides decode the same bytes.
    QList<QByteArray> blocks;
    qsizetype headerBytes = 0;
    for (int i = 0; i < settings.headers; ++i) {
        blocks.append(corpus.headerBlock());
        headerBytes += blocks.last().size();
    }
    // Starts far above any real pass, so the first round replaces it. The fastest round is kept
    // because disturbances from the machine mostly add time.
    double best = 1e9;
    for (int round = 0; round < settings.rounds; ++round)
        best = std::min(best, headerPass(blocks));
    // Megabytes here are 1,000,000 bytes. A pass of 0.4 s over 50,000 blocks prints as 8.00 us per
    // message.
    std::printf("(CPU time of one thread throughout)\nheader blocks: %d messages, %.1f MB in %.3f s: %.1f MB/s, %.2f us per message (goal: 0.5 s)\n",
                settings.headers, headerBytes / 1e6, best, headerBytes / 1e6 / best, best * 1e6 / settings.headers);
    const double python = pythonPass(settings, blocks);
    // Both the -1 of a failed run and the 0 of output that is not a number end in "not run".
    if (python > 0)
        std::printf("python3 email: %.3f s: %.1f MB/s, %.2f us per message\n", python, headerBytes / 1e6 / python,
                    python * 1e6 / settings.headers);
    else
        std::printf("python3 email: not run\n");

    const QList<QByteArray> bodies = corpus.messages(settings.bodies, settings.bodyBytes);
    // One-time set-up (patterns, converters, text tables) is not a message's cost.
    g_sink = g_sink + MIME::previewText(bodies.value(1), kPreviewCharacters).size();
    qsizetype bodyBytes = 0;
    double total = 0;
    double slowest = 0;
    double adversarial = 0;
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        bodyBytes += bodies[i].size();
        // Only previewText and the addition to the sink lie between the two clock readings.
        const double start = threadSeconds();
        g_sink = g_sink + MIME::previewText(bodies[i], kPreviewCharacters).size();
        const double seconds = threadSeconds() - start;
        total += seconds;
        slowest = std::max(slowest, seconds);
        // The first message is the one reported as adversarial. Its time also counts in the total
        // and may be the slowest too.
        if (i == 0)
            adversarial = seconds;
    }
    std::printf("previews: %lld messages, %.1f MB in %.3f s: %.1f MB/s, %.2f ms per message, slowest %.2f ms, "
                "adversarial %.2f ms (goal: 20 ms)\n",
                (long long)bodies.size(), bodyBytes / 1e6, total, bodyBytes / 1e6 / total,
                total * 1e3 / bodies.size(), slowest * 1e3, adversarial * 1e3);
    // The goals are only printed for comparison, so missing one does not change the exit code.
    return 0;
}
