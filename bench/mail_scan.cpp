// Times MailCleaner::scan over TLS against a local Dovecot holding a seeded
// mailbox, beside python3's imaplib fetching the same header fields.
#include "Mail/MailCleaner.h"
#include "Mail/PasswordStore.h"
#include "Store/DiagnosticsLog.h"
#include "Support/DovecotServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace velmora;

namespace {

class FixedPassword final : public PasswordStore {
public:
    explicit FixedPassword(QString password) : m_password(std::move(password)) {}
    std::optional<QString> password(const MailAccount&) const override { return m_password; }
    void setPassword(const QString&, const MailAccount&) const override {}
    void deletePassword(const MailAccount&) const override {}

private:
    QString m_password;
};

const char* kPython = R"PY(
import imaplib, ssl, sys, time
host, port, user, password, ca = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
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
print('%.3f %d' % (time.perf_counter() - start, count))
)PY";

QByteArray seededMessage(int index, QRandomGenerator& random)
{
    static const char* senders[] = {"News <news@shop.example>", "Ann <ann@friends.example>",
                                    "noreply@bank.example", "Team <team@social.example>"};
    QByteArray body;
    const int lines = 40 + int(random.bounded(40));
    for (int i = 0; i < lines; ++i)
        body += "Line " + QByteArray::number(i) + " of message " + QByteArray::number(index)
            + " with some words to give it a realistic size.\r\n";
    return QByteArray("From: ") + senders[index % 4] + "\r\nSubject: Message " + QByteArray::number(index)
        + "\r\nDate: Mon, 3 Jun 2024 10:00:00 +0000\r\nList-Unsubscribe: <https://shop.example/u/"
        + QByteArray::number(index) + ">\r\nMessage-ID: <" + QByteArray::number(index)
        + "@bench.example>\r\n\r\n" + body;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    int count = 50000;
    QString base = QStringLiteral("/home/quenfold-bench-mail");
    const QStringList args = application.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--messages") && i + 1 < args.size())
            count = args[++i].toInt();
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            base = args[++i];
        else {
            std::printf("usage: bench_mail_scan [--messages N] [--dir PATH]\n"
                        "Seeds a Maildir of N messages (default 50000) under PATH (default %s),\n"
                        "starts Dovecot and times MailCleaner::scan over TLS, batch 400, beside imaplib.\n",
                        "/home/quenfold-bench-mail");
            return args[i] == QLatin1String("--help") ? 0 : 2;
        }
    }
    qputenv("QUENFOLD_SOURCE_DIR", QByteArray(VELMORA_SOURCE_DIR));
    const QString folder = base + QStringLiteral("/dovecot");
    const QString marker = base + QStringLiteral("/seeded-") + QString::number(count);
    test::DovecotServer server(folder, {});
    const QString user = QStringLiteral("bench");
    if (!QFile::exists(marker)) {
        QDir(base).removeRecursively();
        QDir().mkpath(folder);
        QRandomGenerator random(42);
        QList<test::DovecotServer::SeedMessage> messages;
        for (int i = 0; i < count; ++i)
            messages.append({seededMessage(i, random), i % 7 == 0 ? QStringLiteral("FS") : (i % 2 ? "S" : "")});
        QDir().mkpath(folder + QStringLiteral("/home"));
        QString error;
        if (!server.seedMaildir(user, QStringLiteral("INBOX"), messages, &error)) {
            std::fprintf(stderr, "seeding failed: %s\n", qPrintable(error));
            return 1;
        }
        QFile(marker).open(QIODevice::WriteOnly);
    }
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "dovecot: %s\n", qPrintable(error));
        return 1;
    }
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(ssl.caCertificates() + QSslCertificate::fromPath(server.caCertificatePath()));
    QSslConfiguration::setDefaultConfiguration(ssl);

    const MailAccount account(QUuid::createUuid(), QStringLiteral("bench@example.com"),
                              QString::fromLatin1(test::DovecotServer::tlsAddress), server.tlsPort(), user);
    const auto passwords = std::make_shared<FixedPassword>(server.password());
    DiagnosticsLog log;

    QList<double> walls;
    QList<double> batchMedians;
    double cpu = 0;
    qsizetype scanned = 0;
    for (int round = 0; round < 4; ++round) {
        QList<double> batches;
        QElapsedTimer batchTimer;
        QElapsedTimer timer;
        const double cpuBefore = cpuSeconds();
        timer.start();
        batchTimer.start();
        {
            MailCleaner cleaner(account, passwords, &log, MailCleaner::screenBatchSize);
            const MailScanReport report = cleaner.scan({QStringLiteral("INBOX")}, [&](const MailCleaner::Progress& p) {
                if (p.done > 0)
                    batches.append(batchTimer.nsecsElapsed() / 1e6);
                batchTimer.restart();
            });
            scanned = report.messages().size();
        }
        const double wall = timer.nsecsElapsed() / 1e9;
        if (round == 0) {
            std::printf("first pass (Dovecot builds its cache): %.2f s, %lld messages\n", wall, qlonglong(scanned));
            continue;
        }
        walls.append(wall);
        batchMedians.append(median(batches));
        cpu += cpuSeconds() - cpuBefore;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("MailCleaner::scan: median %.2f s (goal <= 3 s), per batch of 400 median %.1f ms, "
                "client CPU %.2f s per pass, peak memory %.0f MB\n",
                median(walls), median(batchMedians), cpu / 3, usage.ru_maxrss / 1024.0);

    QList<double> python;
    for (int round = 0; round < 4; ++round) {
        QProcess process;
        process.start(QStringLiteral("python3"),
                      {QStringLiteral("-c"), QString::fromUtf8(kPython), QString::fromLatin1(test::DovecotServer::tlsAddress),
                       QString::number(server.tlsPort()), user, server.password(), server.caCertificatePath()});
        process.waitForFinished(600000);
        const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() != 2) {
            std::fprintf(stderr, "imaplib failed: %s\n", process.readAllStandardError().constData());
            break;
        }
        if (round == 0)
            continue;
        python.append(fields[0].toDouble());
    }
    std::printf("python3 imaplib, same fetches: median %.2f s\n", median(python));
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("machine load: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
