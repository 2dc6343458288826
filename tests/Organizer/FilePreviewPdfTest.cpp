#include "Organizer/FilePreviewWindow.h"
#include "Organizer/PdfPagesView.h"
#include "Organizer/PdfRenderClient.h"
#include "Organizer/PdfRenderProtocol.h"
#include "Store/Localization.h"
#include "Support/TestEnv.h"
#include "Support/WaitFor.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

namespace velmora::app {
namespace {

using test::waitFor;

// A PDF of `objects` (numbered from 1; object 1 is the catalogue) with a
// correct cross-reference table.
QByteArray pdfOf(const QList<QByteArray>& objects)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype table = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(table) + "\n%%EOF\n";
    return pdf;
}

const QByteArray catalogue = "<< /Type /Catalog /Pages 2 0 R >>";

// The page tree lists itself among its kids: opening never ends.
QByteArray loopingPageTree()
{
    return pdfOf({catalogue, "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"});
}

// `count` pages of 200 × 300 points sharing one content stream: a black
// square near the lower left corner.
QByteArray manyPages(int count)
{
    QByteArray kids;
    kids.reserve(count * 9);
    for (int i = 0; i < count; ++i)
        kids += QByteArray::number(i + 4) + " 0 R ";
    const QByteArray drawing = "0 0 0 rg 10 10 50 50 re f";
    QList<QByteArray> objects = {catalogue,
                                 "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>",
                                 "<< /Length " + QByteArray::number(drawing.size()) + " >>\nstream\n" + drawing
                                     + "\nendstream"};
    for (int i = 0; i < count; ++i)
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 3 0 R >>");
    return pdfOf(objects);
}

// A zlib stream of spaces, written by hand: one fixed-Huffman block of a
// literal space and `copies` copies of 258 bytes at distance 1 (13 bits
// each), so about 159 bytes come out of every byte in.
QByteArray spacesDeflated(qint64 copies)
{
    QByteArray bytes = "\x78\x01";
    quint32 pending = 0;
    int pendingBits = 0;
    // Deflate packs bits from the least significant end.
    const auto put = [&](quint32 value, int count) {
        pending |= value << pendingBits;
        pendingBits += count;
        while (pendingBits >= 8) {
            bytes.append(char(pending & 0xff));
            pending >>= 8;
            pendingBits -= 8;
        }
    };
    put(1, 1); // last block
    put(1, 2); // fixed codes
    put(0x0a, 8); // literal 0x20, code 01010000 reversed
    for (qint64 i = 0; i < copies; ++i)
        put(0xa3, 13); // length 258 (code 11000101 reversed), distance 1 (00000)
    put(0, 7); // end of block
    if (pendingBits > 0)
        bytes.append(char(pending & 0xff));
    constexpr quint64 base = 65521;
    const quint64 length = 1 + 258 * quint64(copies);
    const quint64 a = (1 + 32 * length) % base;
    const quint64 b = (length % base + 32 * ((length * (length + 1) / 2) % base)) % base;
    for (const quint64 part : {b >> 8, b, a >> 8, a})
        bytes.append(char(part & 0xff));
    return bytes;
}

// One page whose content stream inflates to `inflatedBytes` of spaces.
QByteArray contentBomb(qint64 inflatedBytes)
{
    const QByteArray stream = spacesDeflated(inflatedBytes / 258);
    return pdfOf({catalogue, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R >>",
                  "<< /Length " + QByteArray::number(stream.size()) + " /Filter /FlateDecode >>\nstream\n" + stream
                      + "\nendstream"});
}

// The application itself in its render mode, as the preview starts it.
PdfRenderLimits helperLimits()
{
    PdfRenderLimits limits;
    limits.program = QStringLiteral(QUENFOLD_BINARY);
    limits.arguments = {QString::fromLatin1(PdfRenderProtocol::renderArgument)};
    return limits;
}

bool processGone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

QString factsShown(const FilePreviewWindow& window)
{
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisible())
            texts.append(label->text());
    }
    return texts.join(u'\n');
}

// The largest resident size, in bytes, of the helpers this test process has
// waited for.
qint64 largestHelper()
{
    rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

class FilePreviewPdfTest : public ::testing::Test {
protected:
    test::TestFolder folder;

    QString downloaded(const QString& name, const QByteArray& bytes)
    {
        return folder.write(QStringLiteral("home/Downloads/") + name, bytes);
    }
};

// Files the helper cannot show within its bounds: the window shows their
// facts and says so, the helper is gone, and it never held more than its
// memory bound.
TEST_F(FilePreviewPdfTest, APdfBeyondItsBoundsShowsItsFactsAndItsHelperEnds)
{
    // Above what the helper needs for itself even in a sanitizer build.
    constexpr qint64 memoryBound = qint64(640) << 20;
    struct Case {
        const char* name;
        QByteArray bytes;
        std::chrono::milliseconds openTime;
        std::chrono::milliseconds pageTime;
        // Pages counted before the failure.
        int pagesOpened;
    };
    const Case cases[] = {
        {"looping page tree.pdf", loopingPageTree(), std::chrono::milliseconds(1500), std::chrono::seconds(30), 0},
        // Opens at once, then its first page inflates to 1 GiB.
        {"content bomb.pdf", contentBomb(qint64(1) << 30), std::chrono::seconds(30), std::chrono::milliseconds(2500),
         1},
        {"not a pdf.pdf", QByteArray("a report"), std::chrono::seconds(30), std::chrono::seconds(30), 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const QString path = downloaded(QString::fromUtf8(row.name), row.bytes);
        PdfRenderLimits limits = helperLimits();
        limits.openTime = row.openTime;
        limits.pageTime = row.pageTime;
        limits.memoryBytes = memoryBound;
        FilePreviewWindow preview(nullptr, limits);
        preview.resize(600, 500);
        int pagesOpened = -1;
        QObject::connect(&preview, &FilePreviewWindow::loaded, [&] { pagesOpened = preview.pdfView()->pageCount(); });
        preview.show({path}, path);
        // A file that is no PDF at all may fail before its helper is seen.
        qint64 pid = 0;
        ASSERT_TRUE(waitFor(
            [&] {
                if (preview.pdfRenderer() && pid == 0)
                    pid = preview.pdfRenderer()->processId();
                return preview.pdfFailed();
            },
            20'000));
        EXPECT_TRUE(preview.isLoaded());
        EXPECT_EQ(pagesOpened, row.pagesOpened);
        EXPECT_EQ(preview.pdfRenderer(), nullptr);
        EXPECT_EQ(preview.pdfView()->pageCount(), 0);
        const QString facts = factsShown(preview);
        EXPECT_TRUE(facts.contains(QString::fromUtf8(row.name))) << facts.toStdString();
        EXPECT_TRUE(facts.contains(L("This PDF could not be shown"))) << facts.toStdString();
        if (pid > 0) {
            EXPECT_TRUE(waitFor([&] { return processGone(pid); }));
        }
        EXPECT_LE(largestHelper(), memoryBound);
    }
}

// While the helper is stuck opening, the window goes on handling events, and
// closing it neither waits for the open nor leaves the helper running.
TEST_F(FilePreviewPdfTest, AStuckOpenNeitherBlocksTheWindowNorItsEnd)
{
    const QString path = downloaded(QStringLiteral("loop.pdf"), loopingPageTree());
    PdfRenderLimits limits = helperLimits();
    limits.openTime = std::chrono::minutes(10);
    auto preview = std::make_unique<FilePreviewWindow>(nullptr, limits);
    preview->show({path}, path);
    ASSERT_TRUE(waitFor([&] { return preview->pdfRenderer() && preview->pdfRenderer()->processId() > 0; }));
    const qint64 pid = preview->pdfRenderer()->processId();

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    EXPECT_TRUE(waitFor([&] { return ticks >= 20; }));
    EXPECT_FALSE(preview->isLoaded());
    EXPECT_FALSE(preview->pdfFailed());
    EXPECT_FALSE(processGone(pid));

    QElapsedTimer ending;
    ending.start();
    preview.reset();
    // A stuck open used to keep the destructor (and the program's end)
    // waiting for ever; a second is plenty for killing a process.
    EXPECT_LT(ending.elapsed(), 2000);
    EXPECT_TRUE(waitFor([&] { return processGone(pid); }));
}

// A helper that breaks the protocol (it may be in the file's hands) is
// killed, and nothing it sent is used.
TEST_F(FilePreviewPdfTest, AHelperThatBreaksTheProtocolIsKilled)
{
    // An opening frame of one page, as the helper writes it.
    const QByteArray opened = R"(\001\000\000\000\010\000\000\000\000\000\000\001\000\000\000\000)";
    struct Case {
        const char* name;
        QByteArray script;
    };
    const Case cases[] = {
        {"says nothing", "exec sleep 60\n"},
        {"claims a frame of 4 GiB", "printf '\\001\\000\\000\\000\\377\\377\\377\\377'\nexec sleep 60\n"},
        {"draws a page nobody asked for",
         "printf '" + opened + R"(\002\000\000\000\040\000\000\000\000\000\000\005)"
             + QByteArray(R"(\000)").repeated(16) + R"(\000\000\000\001\000\000\000\001\377\377\377\377)"
             + "'\nexec sleep 60\n"},
        {"opens twice", "printf '" + opened + opened + "'\nexec sleep 60\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        PdfRenderLimits limits;
        limits.program = folder.writeScript(QString::fromUtf8(row.name), row.script);
        limits.openTime = std::chrono::milliseconds(500);
        PdfRenderClient client(folder.file(QStringLiteral("any.pdf")), limits);
        int pagesDrawn = 0;
        QObject::connect(&client, &PdfRenderClient::pageDrawn, [&] { ++pagesDrawn; });
        const qint64 pid = client.processId();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(waitFor([&] { return client.hasFailed(); }));
        EXPECT_EQ(pagesDrawn, 0);
        EXPECT_TRUE(waitFor([&] { return processGone(pid); }));
    }
}

// A hundred thousand pages are counted and laid out at once, without
// measuring each: only the pages in view are drawn, wherever the view is.
TEST_F(FilePreviewPdfTest, AHundredThousandPagesDrawOnlyThePagesInView)
{
    constexpr int count = 100'000;
    const QString path = downloaded(QStringLiteral("long.pdf"), manyPages(count));
    FilePreviewWindow preview(nullptr, helperLimits());
    // Tall enough to show the whole first page.
    preview.resize(400, 800);
    preview.show({path}, path);
    ASSERT_TRUE(waitFor([&] { return preview.isLoaded(); }, 20'000));
    ASSERT_FALSE(preview.pdfFailed());
    EXPECT_EQ(preview.content().pageCount, count);
    PdfPagesView* view = preview.pdfView();
    ASSERT_EQ(view->pageCount(), count);
    EXPECT_TRUE(view->isVisible());
    ASSERT_TRUE(waitFor([&] { return view->hasPicture(0); }, 10'000));

    // The black square of the first page, near its lower left corner.
    const QImage shot = view->viewport()->grab().toImage();
    const double scale = (view->viewport()->width() - 16) / 200.0;
    const QPoint inSquare(8 + int(35 * scale), 8 + int((300 - 35) * scale));
    ASSERT_TRUE(shot.rect().contains(inSquare));
    EXPECT_LT(qGray(shot.pixel(inSquare)), 60);

    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const QList<int> middle = view->pagesInView();
    ASSERT_FALSE(middle.isEmpty());
    EXPECT_NEAR(middle.first(), count / 2, 2);
    ASSERT_TRUE(waitFor([&] { return view->hasPicture(middle.first()); }, 10'000));
    // The first page's picture was let go.
    EXPECT_FALSE(view->hasPicture(0));
}

} // namespace
} // namespace velmora::app
