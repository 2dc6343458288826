/*
 * Drives the preview from a list and a position in it. `show()` and `step()` set the position and
 * call `load()`, which has the file read on the pool and passes the result to `display()`, where
 * the kind selects a page of the stack. A PDF takes a longer way: its facts appear first, and the
 * helper's signals later lead to `pdfOpened()` or `pdfFailedToShow()`. Each path ends in
 * `markLoaded()`, and `stopPdf()` comes before any new content.
 */
#include "Organizer/FilePreviewWindow.h"

#include "Design/DateTexts.h"
#include "Design/Typography.h"
#include "Organizer/PdfPagesView.h"
#include "Platform/FileManagerReveal.h"
#include "Store/ByteCountFormatter.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"

#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

constexpr int defaultWidth = 720;
constexpr int defaultHeight = 560;
constexpr int iconSize = 96;

} // namespace

FilePreviewWindow::FilePreviewWindow(QWidget* parent, PdfRenderLimits pdfLimits)
    : QDialog(parent), m_pdfLimits(std::move(pdfLimits))
{
    resize(defaultWidth, defaultHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    m_title = plainLabel(QString(), TextStyle::headline, this, QFont::DemiBold);
    // Without this a long file name would set the label's minimum width and keep the window from
    // being made narrower.
    m_title->setMinimumWidth(1);
    top->addWidget(m_title, 1);
    m_counter = plainLabel(QString(), TextStyle::caption, this);
    makeSecondary(m_counter);
    top->addWidget(m_counter);
    column->addLayout(top);

    m_stack = new QStackedWidget(this);
    m_image = new QLabel(m_stack);
    m_image->setAlignment(Qt::AlignCenter);
    // A label otherwise asks for at least its pixmap's size, so a large picture would stop the
    // window from shrinking.
    m_image->setMinimumSize(1, 1);
    m_stack->addWidget(m_image);
    m_text = new QPlainTextEdit(m_stack);
    m_text->setReadOnly(true);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_stack->addWidget(m_text);
    // Pages are drawn as they scroll into sight, by the PDF helper.
    m_pdf = new PdfPagesView(m_stack);
    m_stack->addWidget(m_pdf);
    m_facts = new QWidget(m_stack);
    auto* facts = new QVBoxLayout(m_facts);
    facts->addStretch(1);
    m_factsIcon = new QLabel(m_facts);
    m_factsIcon->setAlignment(Qt::AlignCenter);
    facts->addWidget(m_factsIcon);
    m_factsText = plainLabel(QString(), TextStyle::body, m_facts);
    m_factsText->setAlignment(Qt::AlignCenter);
    m_factsText->setWordWrap(true);
    facts->addWidget(m_factsText);
    facts->addStretch(1);
    m_stack->addWidget(m_facts);
    column->addWidget(m_stack, 1);

    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    m_reveal = new QPushButton(L("Show in Finder"), this);
    m_open = new QPushButton(L("Open"), this);
    // Buttons in a dialog are auto-default, so Enter would press one of them; both need a click or
    // their own key press instead.
    m_reveal->setAutoDefault(false);
    m_open->setAutoDefault(false);
    bar->addWidget(m_reveal);
    bar->addWidget(m_open);
    column->addLayout(bar);
    connect(m_reveal, &QPushButton::clicked, this, [this] {
        if (!currentPath().isEmpty())
            FileManagerReveal::reveal(currentPath());
    });
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (!currentPath().isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(currentPath()));
    });
}

FilePreviewWindow::~FilePreviewWindow()
{
    // The child widgets are destroyed only after this body, so `stopPdf()` can still clear the
    // page view. The pool is waited for while all members are alive.
    stopPdf();
    m_pool.waitForDone();
}

const QString& FilePreviewWindow::currentPath() const
{
    // Static because a reference is returned: it must outlive the call when the position points at
    // no item.
    static const QString none;
    return m_position >= 0 && m_position < m_items.size() ? m_items[m_position] : none;
}

void FilePreviewWindow::show(const QStringList& items, const QString& path)
{
    m_items = items.isEmpty() ? QStringList{path} : items;
    // A path that is not in the list gives -1, raised to 0 here, so the first item is shown. With
    // an empty list the path becomes the only item, at position 0.
    m_position = std::max<qsizetype>(0, m_items.indexOf(path));
    load();
    // Qualified because this class's own `show()` hides the inherited one.
    QDialog::show();
    raise();
    activateWindow();
}

void FilePreviewWindow::step(int offset)
{
    // At position 0 of 3 a step of -1 gives -1, and at position 2 a step of 1 gives 3. Both return
    // before anything changes, so the current file is not loaded again.
    const qsizetype target = m_position + offset;
    if (target < 0 || target >= m_items.size())
        return;
    m_position = target;
    load();
}

void FilePreviewWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: step(-1); return;
    case Qt::Key_Right:
    case Qt::Key_Down: step(1); return;
    case Qt::Key_Space: close(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void FilePreviewWindow::hideEvent(QHideEvent* event)
{
    // Closed, not minimised: a helper still drawing is no longer needed.
    if (!event->spontaneous())
        stopPdf();
    QDialog::hideEvent(event);
}

void FilePreviewWindow::load()
{
    const QString path = currentPath();
    // Stops the helper at once rather than when the new file arrives, so no page of the old PDF is
    // drawn meanwhile. The title and counter below also change ahead of the content.
    stopPdf();
    m_loaded = false;
    m_pdfFailed = false;
    m_title->setText(QFileInfo(path).fileName());
    setWindowTitle(QFileInfo(path).fileName());
    m_counter->setText(m_items.size() > 1 ? L("%@ of %@", {m_position + 1, m_items.size()}) : QString());
    // Each load takes the next number and its result carries it. If load 5 is still reading when
    // load 6 starts, the result of 5 finds `m_generation` at 6 and is dropped, whichever finishes
    // first.
    const quint64 generation = ++m_generation;
    m_pool.run([path] { return FilePreviewContent::load(path); })
        .then(this, [this, generation](FilePreviewContent content) {
            // A step taken meanwhile wins.
            if (generation == m_generation)
                display(content);
        });
}

void FilePreviewWindow::display(const FilePreviewContent& content)
{
    stopPdf();
    m_pdfFailed = false;
    m_content = content;
    switch (content.kind) {
    case FilePreviewContent::Kind::image: {
        QPixmap picture = QPixmap::fromImage(content.image);
        // Pictures are only ever made smaller: in a room of 696 x 460 one of 2048 x 1024 becomes
        // 696 x 348, while one of 200 x 100 keeps its size.
        const QSize room = m_stack->size();
        if (picture.width() > room.width() || picture.height() > room.height())
            picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_image->setPixmap(picture);
        m_stack->setCurrentWidget(m_image);
        break;
    }
    case FilePreviewContent::Kind::pdf:
        // The facts until the helper has counted the pages.
        showFacts(QString());
        // Set here because this case returns before the common lines below. `markLoaded()` is left
        // out too, since a PDF counts as loaded only once the helper has reported its pages or
        // failed.
        m_open->setEnabled(true);
        startPdf();
        return;
    case FilePreviewContent::Kind::text:
        m_text->setPlainText(content.text);
        m_stack->setCurrentWidget(m_text);
        break;
    case FilePreviewContent::Kind::facts:
    case FilePreviewContent::Kind::missing: showFacts(QString()); break;
    }
    m_open->setEnabled(content.kind != FilePreviewContent::Kind::missing);
    markLoaded();
}

void FilePreviewWindow::markLoaded()
{
    // Keeps `loaded` to one emission per `load()`, which resets the flag. A helper that opens the
    // PDF and fails later gets here twice.
    if (m_loaded)
        return;
    m_loaded = true;
    emit loaded();
}

// Builds the text from `m_content`, not from an argument, so `display()` must have stored the
// content first. The note, when there is one, becomes the last line.
void FilePreviewWindow::showFacts(const QString& note)
{
    const QFileInfo info(m_content.path);
    m_factsIcon->setPixmap(QFileIconProvider().icon(info).pixmap(iconSize, iconSize));
    QStringList lines = {m_content.name, DirectoryAuthorizer::abbreviateTilde(m_content.path)};
    if (m_content.kind == FilePreviewContent::Kind::missing) {
        lines.append(L("This file no longer exists."));
    } else {
        if (!m_content.mimeComment.isEmpty())
            lines.append(m_content.mimeComment);
        lines.append(formatFileBytes(m_content.sizeBytes));
        if (m_content.modified)
            lines.append(L("Modified %@", {DateTexts::relativeToNow(*m_content.modified)}));
    }
    if (!note.isEmpty())
        lines.append(note);
    m_factsText->setText(lines.join(u'\n'));
    m_stack->setCurrentWidget(m_facts);
}

void FilePreviewWindow::startPdf()
{
    // Expects `stopPdf()` to have run, as `m_renderer` is overwritten without a look at its old
    // value. The connections to `m_pdf`, which outlives every renderer, end when the renderer is
    // destroyed, so none has to be undone by hand.
    auto* renderer = new PdfRenderClient(m_content.path, m_pdfLimits, this);
    m_renderer = renderer;
    connect(renderer, &PdfRenderClient::opened, this, &FilePreviewWindow::pdfOpened);
    connect(renderer, &PdfRenderClient::pageDrawn, m_pdf, &PdfPagesView::setPage);
    connect(renderer, &PdfRenderClient::failed, this, &FilePreviewWindow::pdfFailedToShow);
    connect(m_pdf, &PdfPagesView::pagesWanted, renderer, &PdfRenderClient::want);
}

// Can be called repeatedly and with no PDF open: deleting null does nothing, and the `QPointer`
// turns null by itself once its object is gone.
void FilePreviewWindow::stopPdf()
{
    // Kills the helper now; it is never waited for while stuck.
    delete m_renderer.data();
    m_pdf->clear();
}

void FilePreviewWindow::pdfOpened(int pageCount, const QList<QSizeF>& sizes)
{
    // Only the helper knows the count, so it is added to the stored content here, where
    // `content()` then shows it.
    m_content.pageCount = pageCount;
    m_stack->setCurrentWidget(m_pdf);
    m_pdf->setPages(pageCount, sizes);
    markLoaded();
}

void FilePreviewWindow::pdfFailedToShow()
{
    // Called from inside the helper's client: it goes once control is back.
    if (m_renderer)
        m_renderer->deleteLater();
    // Forgets the client while its deletion is still pending, so `pdfRenderer()` reports none and
    // a following `stopPdf()` does not delete it directly.
    m_renderer = nullptr;
    m_pdf->clear();
    m_pdfFailed = true;
    // Also replaces pages already on view when the failure comes after opening.
    showFacts(L("This PDF could not be shown"));
    markLoaded();
}

} // namespace velmora::app
