#include "Organizer/FilePreviewWindow.h"

#include "Design/DateTexts.h"
#include "Design/Typography.h"
#include "Platform/FileManagerReveal.h"
#include "Store/ByteCountFormatter.h"
#include "Store/DirectoryAuthorizer.h"
#include "Store/Localization.h"

#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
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

FilePreviewWindow::FilePreviewWindow(QWidget* parent) : QDialog(parent)
{
    resize(defaultWidth, defaultHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    m_title = plainLabel(QString(), TextStyle::headline, this, QFont::DemiBold);
    m_title->setMinimumWidth(1);
    top->addWidget(m_title, 1);
    m_counter = plainLabel(QString(), TextStyle::caption, this);
    makeSecondary(m_counter);
    top->addWidget(m_counter);
    column->addLayout(top);

    m_stack = new QStackedWidget(this);
    m_image = new QLabel(m_stack);
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setMinimumSize(1, 1);
    m_stack->addWidget(m_image);
    m_text = new QPlainTextEdit(m_stack);
    m_text->setReadOnly(true);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_stack->addWidget(m_text);
    // Pages are drawn as they scroll into sight, on the view's own threads.
    m_pdf = new QPdfView(m_stack);
    m_pdf->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdf->setZoomMode(QPdfView::ZoomMode::FitToWidth);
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
    m_pool.waitForDone();
    // The view (a child, destroyed later) must not outlive its document.
    m_pdf->setDocument(nullptr);
}

const QString& FilePreviewWindow::currentPath() const
{
    static const QString none;
    return m_position >= 0 && m_position < m_items.size() ? m_items[m_position] : none;
}

void FilePreviewWindow::show(const QStringList& items, const QString& path)
{
    m_items = items.isEmpty() ? QStringList{path} : items;
    m_position = std::max<qsizetype>(0, m_items.indexOf(path));
    load();
    QDialog::show();
    raise();
    activateWindow();
}

void FilePreviewWindow::step(int offset)
{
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

void FilePreviewWindow::load()
{
    const QString path = currentPath();
    m_loaded = false;
    m_title->setText(QFileInfo(path).fileName());
    setWindowTitle(QFileInfo(path).fileName());
    m_counter->setText(m_items.size() > 1 ? L("%@ of %@", {m_position + 1, m_items.size()}) : QString());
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
    // The view lets go of the previous document before the content that
    // owns it is replaced.
    m_pdf->setDocument(content.pdf.get());
    m_content = content;
    switch (content.kind) {
    case FilePreviewContent::Kind::image: {
        QPixmap picture = QPixmap::fromImage(content.image);
        const QSize room = m_stack->size();
        if (picture.width() > room.width() || picture.height() > room.height())
            picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_image->setPixmap(picture);
        m_stack->setCurrentWidget(m_image);
        break;
    }
    case FilePreviewContent::Kind::pdf:
        m_stack->setCurrentWidget(m_pdf);
        break;
    case FilePreviewContent::Kind::text:
        m_text->setPlainText(content.text);
        m_stack->setCurrentWidget(m_text);
        break;
    case FilePreviewContent::Kind::facts:
    case FilePreviewContent::Kind::missing: {
        const QFileInfo info(content.path);
        m_factsIcon->setPixmap(QFileIconProvider().icon(info).pixmap(iconSize, iconSize));
        QStringList lines = {content.name, DirectoryAuthorizer::abbreviateTilde(content.path)};
        if (content.kind == FilePreviewContent::Kind::missing) {
            lines.append(L("This file no longer exists."));
        } else {
            if (!content.mimeComment.isEmpty())
                lines.append(content.mimeComment);
            lines.append(formatFileBytes(content.sizeBytes));
            if (content.modified)
                lines.append(L("Modified %@", {DateTexts::relativeToNow(*content.modified)}));
        }
        m_factsText->setText(lines.join(u'\n'));
        m_stack->setCurrentWidget(m_facts);
        break;
    }
    }
    m_open->setEnabled(content.kind != FilePreviewContent::Kind::missing);
    m_loaded = true;
    emit loaded();
}

} // namespace velmora::app
