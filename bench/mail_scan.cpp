// Times MailCleaner::scan over TLS against a local Dovecot holding a seeded
// mailbox, beside python3's imaplib doing the same UID SEARCH and UID FETCH
// of the same header fields in batches of 400. Both run as whole processes
// (the scan in a child of this program), one untimed pass each while Dovecot
// builds its cache, then interleaved rounds with the order rotated; the
// message counts are compared. Each process reports its own peak memory
// (VmHWM): the rusage of a spawned child also counts the peak of the
// benchmark that spawned it.
#include "BenchSupport.h"
#include "Mail/MailCleaner.h"
#include "Mail/PasswordStore.h"
#include "Store/DiagnosticsLog.h"
#include "Support/DovecotServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace velmora;

namespace {

// Hands out one fixed string whichever account asks. Setting and deleting are no-ops, so nothing
// done through this interface changes what later calls return.
class FixedPassword final : public PasswordStore {
public:
    explicit FixedPassword(QString password) : m_password(std::move(password)) {}
    std::optional<QString> password(const MailAccount&) const override { return m_password; }
    void setPassword(const QString&, const MailAccount&) const override {}
    void deletePassword(const MailAccount&) const override {}

private:
    QString m_password;
};

// Prints the message count, seconds and peak kB in the order record() reads them. The clock starts
// after the imports and before the connection, so it covers the TLS handshake, login, search and
// fetches but not the interpreter's start. imaplib returns a message's literal as a tuple and the
// closing parenthesis as plain bytes, so counting tuples counts messages.
const char* kPython = R"PY(
import imaplib, os, ssl, sys, time
host, port, user, ca = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
password = os.environ['QUENFOLD_BENCH_PASSWORD']
ctx = ssl.create_default_context(cafile=ca)
start = time.perf_counter()
m = imaplib.IMAP4_SSL(host, port, ssl_context=ctx)
m.login(user, password)
m.select('INBOX', readonly=True)
typ, data = m.uid('SEARCH', None, 'ALL')
uids = data[0].split()
items = '(UID FLAGS RFC822.SIZE INTERNALDATE BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE LIST-UNSUBSCRIBE LIST-ID PRECEDENCE AUTO-SUBMITTED)])'
count = 0
for i in range(0, len(uids), 400):
    typ, data = m.uid('FETCH', b','.join(uids[i:i + 400]).decode(), items)
    count += sum(1 for d in data if isinstance(d, tuple))
m.logout()
elapsed = time.perf_counter() - start
peak = [l.split()[1] for l in open('/proc/self/status') if l.startswith('VmHWM:')][0]
print('%d %.3f %s' % (count, elapsed, peak))
)PY";

// The text depends on the index and on the generator's state, so the same seed and the same call
// order give the same mailbox. Senders rotate by index: message 6 takes senders[6 % 4], the bank
// address.
QByteArray seededMessage(int index, QRandomGenerator& random)
{
    static const char* senders[] = {"News <news@shop.example>", "Ann <ann@friends.example>",
                                    "noreply@bank.example", "Team <team@social.example>"};
    QByteArray body;
    // bounded(40) yields 0 to 39, so a body has 40 to 79 lines.
    const int lines = 40 + int(random.bounded(40));
    for (int i = 0; i < lines; ++i)
        body += "Line " + QByteArray::number(i) + " of message " + QByteArray::number(index)
            + " with some words to give it a realistic size.\r\n";
    return QByteArray("From: ") + senders[index % 4] + "\r\nSubject: Message " + QByteArray::number(index)
        + "\r\nDate: Mon, 3 Jun 2024 10:00:00 +0000\r\nList-Unsubscribe: <https://shop.example/u/"
        + QByteArray::number(index) + ">\r\nMessage-ID: <" + QByteArray::number(index)
        + "@bench.example>\r\n\r\n" + body;
}

// The Python script spells this name out in its own text, so a change here must be made there too.
constexpr const char* kPasswordVariable = "QUENFOLD_BENCH_PASSWORD";
const QString kUser = QStringLiteral("bench");

// The child the benchmark times as a whole process: one scan of INBOX over
// TLS, printing "messages seconds peak-kB batch-median-ms" (the scan's own
// time, the process's peak and its median batch of 400, for reading beside
// the whole process's figures). Like imaplib given its `cafile`, it trusts
// the server's authority alone, without loading the system's.
int scanOnce(quint16 port, const QString& caPath)
{
    // The default configuration is process-wide and is picked up by sockets created afterwards, so
    // it has to be replaced before the cleaner connects.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(QSslCertificate::fromPath(caPath));
    QSslConfiguration::setDefaultConfiguration(ssl);
    const MailAccount account(QUuid::createUuid(), QStringLiteral("bench@example.com"),
                              QString::fromLatin1(test::DovecotServer::tlsAddress), port, kUser);
    const auto passwords = std::make_shared<FixedPassword>(qEnvironmentVariable(kPasswordVariable));
    DiagnosticsLog log;
    std::vector<double> batches;
    QElapsedTimer batchTimer;
    QElapsedTimer timer;
    // Started before the cleaner is built, so the reported seconds include its construction as
    // well as the whole scan.
    timer.start();
    batchTimer.start();
    MailCleaner cleaner(account, passwords, &log, MailCleaner::screenBatchSize);
    // A progress call with done above 0 records the time since the previous call. A call with done
    // at 0 only restarts the clock, which keeps the work before it out of the batch samples.
    const MailScanReport report = cleaner.scan({QStringLiteral("INBOX")}, [&](const MailCleaner::Progress& p) {
        if (p.done > 0)
            batches.push_back(double(batchTimer.nsecsElapsed()) / 1e6);
        batchTimer.restart();
    });
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // record() splits this line on single spaces and reads the fields by position, so their order
    // and number matter. With no batch recorded, 0.0 is printed instead of asking for the median
    // of an empty list.
    std::printf("%lld %.3f %ld %.1f\n", qlonglong(report.messages().size()), seconds, bench::statusKilobytes("VmHWM"),
                batches.empty() ? 0.0 : bench::median(batches));
    return 0;
}

// The results of one client, with one entry per recorded run in walls, cpus, peaks and inner.
// walls holds the time of the whole process, inner the seconds the client measured itself.
struct Figures {
    std::vector<double> walls, cpus, inner, batches;
    std::vector<long> peaks; // kilobytes
    // Minus one means that no run has been recorded yet, so the first count has nothing to be
    // compared with.
    long long count = -1;
    bool sameCount = true;
};

// Parses the line a client printed: "50000 4.213 61440 31.5" gives 50000 messages, 4.213 s, 61440
// kB and a 31.5 ms batch. A missing field converts to 0, so a child that printed nothing is
// recorded as having found 0 messages.
void record(Figures& figures, const bench::ProcessRun& run)
{
    const QList<QByteArray> fields = QByteArray::fromStdString(run.output).trimmed().split(' ');
    const long long count = fields.value(0).toLongLong();
    // Compares with the run just before. Once false it stays false: counts of 500, 499 and 499
    // leave it false although the last two agree.
    figures.sameCount = figures.sameCount && (figures.count < 0 || figures.count == count);
    figures.count = count;
    figures.walls.push_back(run.wall);
    figures.cpus.push_back(run.cpu);
    figures.peaks.push_back(fields.value(2).toLong());
    figures.inner.push_back(fields.value(1).toDouble());
    // The Python client prints three fields, so its batches list stays empty.
    if (fields.size() > 3)
        figures.batches.push_back(fields[3].toDouble());
}

// Sorts its own copy, so the caller's run order is kept. For an even number of values it returns
// the upper of the middle two: index 2 of four. The list must not be empty, which main ensures by
// running at least one round.
long medianPeak(std::vector<long> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    bench::programName = "bench_mail_scan";
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    // Child mode, tested before the options are read because the loop below does not know this
    // flag. It needs exactly a port and a certificate path after it.
    if (args.size() == 4 && args[1] == QLatin1String("--scan-once"))
        return scanOnce(quint16(args[2].toUInt()), args[3]);
    int count = 50000;
    int rounds = 3;
    QString base = QStringLiteral("/home/quenfold-bench-mail");
    // An option takes the next argument as its value by advancing i. An option given last, without
    // a value, falls through to the usage text just like an unknown one. Only --help exits with 0.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--messages") && i + 1 < args.size())
            count = args[++i].toInt();
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            base = args[++i];
        else {
            std::printf("usage: bench_mail_scan [--messages N] [--rounds N] [--dir PATH]\n"
                        "Seeds a Maildir of N messages (default 50000) under PATH (default %s),\n"
                        "starts Dovecot and times MailCleaner::scan over TLS, batch 400, beside imaplib,\n"
                        "both whole processes, in N interleaved rounds (default 3) after one untimed pass.\n",
                        "/home/quenfold-bench-mail");
            return args[i] == QLatin1String("--help") ? 0 : 2;
        }
    }
    qputenv("QUENFOLD_SOURCE_DIR", QByteArray(VELMORA_SOURCE_DIR));
    const QString folder = base + QStringLiteral("/dovecot");
    // The count is part of the marker's name, so asking for 1000 messages after a run with 50000
    // finds no marker and seeds again.
    const QString marker = base + QStringLiteral("/seeded-") + QString::number(count);
    test::DovecotServer server(folder, {});
    if (!QFile::exists(marker)) {
        // Deletes the whole base folder, including markers for other counts, so --dir must name a
        // folder that holds nothing else of value.
        QDir(base).removeRecursively();
        QDir().mkpath(folder);
        // The fixed seed makes a reseeded mailbox of the same size carry the same messages.
        QRandomGenerator random(42);
        QList<test::DovecotServer::SeedMessage> messages;
        // Multiples of 7 get the Maildir flags F and S (flagged and seen), other odd indexes S
        // alone, and the rest none: 7 gets "FS", 9 gets "S", 10 gets nothing.
        for (int i = 0; i < count; ++i)
            messages.append({seededMessage(i, random), i % 7 == 0 ? QStringLiteral("FS") : (i % 2 ? "S" : "")});
        QDir().mkpath(folder + QStringLiteral("/home"));
        QString error;
        if (!server.seedMaildir(kUser, QStringLiteral("INBOX"), messages, &error)) {
            std::fprintf(stderr, "seeding failed: %s\n", qPrintable(error));
            return 1;
        }
        // Only the file's existence is tested, so it stays empty. It is created after seeding has
        // succeeded: a failed attempt leaves no marker, and the next run starts over.
        QFile(marker).open(QIODevice::WriteOnly);
    }
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "dovecot: %s\n", qPrintable(error));
        return 1;
    }

    // The password goes to both clients through their environment, not
    // their command lines.
    const std::vector<std::string> environment{std::string(kPasswordVariable) + "=" + server.password().toStdString()};
    const std::string port = std::to_string(server.tlsPort());
    const std::string ca = server.caCertificatePath().toStdString();
    // Runs this same program again in child mode. The port and certificate path land in args[2]
    // and args[3], where main looks for them.
    const std::vector<std::string> ours{bench::selfPath(), "--scan-once", port, ca};
    // The interpreter itself, not a wrapper that picks it on each start
    // (pyenv's shims take longer than the interpreter's own start).
    std::string interpreter = bench::runProcess({"python3", "-c", "import sys; print(sys.executable)"}).output;
    // Python's print ends the path with a newline, which would otherwise become part of the
    // program name to run.
    while (!interpreter.empty() && (interpreter.back() == '\n' || interpreter.back() == '\r'))
        interpreter.pop_back();
    // With -c, the arguments after the script become sys.argv[1] onwards, so address, port, user
    // and certificate must stay in the order the script unpacks them.
    const std::vector<std::string> python{interpreter, "-c", kPython, test::DovecotServer::tlsAddress, port,
                                          kUser.toStdString(), ca};
    Figures figures[2];
    // Index 0 is the scan and index 1 is imaplib, here and in both Figures arrays.
    const std::vector<std::string>* argvs[2] = {&ours, &python};
    {
        // Kept apart from figures, so these runs are printed but enter neither the medians nor the
        // final count comparison.
        Figures first[2];
        for (size_t i = 0; i < 2; ++i)
            record(first[i], bench::runProcess(*argvs[i], environment));
        std::printf("first pass (Dovecot builds its cache): scan %.2f s (%lld messages), imaplib %.2f s "
                    "(%lld messages)\n",
                    first[0].walls[0], first[0].count, first[1].walls[0], first[1].count);
    }
    bench::interleavedRounds(rounds, 2, [&](size_t index, int) {
        record(figures[index], bench::runProcess(*argvs[index], environment));
    });
    const Figures& scan = figures[0];
    const Figures& imaplib = figures[1];
    std::printf("\nwhole processes, medians of %d interleaved rounds, order rotated each round (python3 is %s):\n",
                rounds, interpreter.c_str());
    std::printf("  MailCleaner::scan  %.2f s wall (scan itself %.2f s, per batch of 400 %.1f ms), CPU %.2f s, "
                "peak %.0f MB, %lld messages\n",
                bench::median(scan.walls), bench::median(scan.inner), bench::median(scan.batches),
                bench::median(scan.cpus), double(medianPeak(scan.peaks)) / 1024.0, scan.count);
    std::printf("  python3 imaplib    %.2f s wall (connect to logout %.2f s), CPU %.2f s, peak %.0f MB, "
                "%lld messages\n",
                bench::median(imaplib.walls), bench::median(imaplib.inner), bench::median(imaplib.cpus),
                double(medianPeak(imaplib.peaks)) / 1024.0, imaplib.count);
    // Three things must hold: each client found the same count in all its timed rounds, both
    // clients agree, and that count is the number seeded. The last one catches two clients that
    // miss the same messages.
    const bool sameCounts = scan.sameCount && imaplib.sameCount && scan.count == imaplib.count && scan.count == count;
    std::printf("messages: %s (seeded %d)\n", sameCounts ? "the same count in every run" : "COUNTS DIFFER", count);
    // Below 1 the scan is faster: 4.5 s against 5.0 s gives 0.90. The goal is tested on the
    // unrounded value, so 1.004 prints as 1.00x and still counts as not met.
    const double ratio = bench::median(scan.walls) / bench::median(imaplib.walls);
    // The peaks are in kB, so 153600 becomes exactly 150 and just meets the goal.
    const double peakMegabytes = double(medianPeak(scan.peaks)) / 1024.0;
    std::printf("goal: at most 1.00x imaplib: %.2fx: %s (without the processes' start: %.2fx)\n", ratio,
                ratio <= 1.0 ? "met" : "NOT met", bench::median(scan.inner) / bench::median(imaplib.inner));
    std::printf("goal: peak at most 150 MB: %.0f MB: %s\n", peakMegabytes, peakMegabytes <= 150 ? "met" : "NOT met");
    std::printf("load average %s\n", bench::loadAverage().c_str());
    // Only the message counts decide the exit code. A missed speed or memory goal is printed but
    // still exits with 0.
    return sameCounts ? 0 : 1;
}
