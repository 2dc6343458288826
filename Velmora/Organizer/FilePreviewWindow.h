#pragma once

#include "AppModel/TaskPool.h"
#include "Organizer/FilePreviewContent.h"
#include "Organizer/PdfRenderClient.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace velmora::app {

class PdfPagesView;

// The preview of the Organizer page: one file at a time, as a picture, the
// scrollable pages of a PDF, the start of its text or its facts with "Open",
// stepping through the page's list with the arrow keys; "Show in Finder"
// reveals the file in the file manager. Files are read on a worker thread; a
// newer file replaces the older one's result. A PDF is opened and drawn only
// by a helper process within `pdfLimits` (PdfRenderClient), killed when the
// window moves on, hides or goes; a PDF the helper cannot show within them
// shows its facts and "This PDF could not be shown". Main thread.
class FilePreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit FilePreviewWindow(QWidget* parent = nullptr, PdfRenderLimits pdfLimits = PdfRenderLimits::ownProgram());
    // Kills a PDF helper and waits for a (non-PDF) file still being read.
    ~FilePreviewWindow() override;

    // Shows `path` out of `items` (which it should contain) and raises the window.
    void show(const QStringList& items, const QString& path);
    // One step back or on through the items (at the ends nothing happens).
    void step(int offset);

    const QStringList& items() const { return m_items; }
    qsizetype position() const { return m_position; }
    const QString& currentPath() const;
    // What is shown once loaded.
    const FilePreviewContent& content() const { return m_content; }
    // Whether the current file's content has arrived (for a PDF: its page
    // count, or its failure).
    bool isLoaded() const { return m_loaded; }
    // The current PDF could not be shown; its facts are.
    bool pdfFailed() const { return m_pdfFailed; }
    // The view that shows a PDF's pages, and the helper drawing them (null
    // when none runs), for tests.
    PdfPagesView* pdfView() const { return m_pdf; }
    const PdfRenderClient* pdfRenderer() const { return m_renderer.data(); }

signals:
    void loaded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void load();
    void display(const FilePreviewContent& content);
    void showFacts(const QString& note);
    void startPdf();
    void stopPdf();
    void pdfOpened(int pageCount, const QList<QSizeF>& sizes);
    void pdfFailedToShow();
    void markLoaded();

    QStringList m_items;
    qsizetype m_position = 0;
    FilePreviewContent m_content;
    bool m_loaded = false;
    bool m_pdfFailed = false;
    PdfRenderLimits m_pdfLimits;
    QPointer<PdfRenderClient> m_renderer;
    quint64 m_generation = 0;
    QLabel* m_title;
    QLabel* m_counter;
    QStackedWidget* m_stack;
    QLabel* m_image;
    QPlainTextEdit* m_text;
    PdfPagesView* m_pdf;
    QWidget* m_facts;
    QLabel* m_factsIcon;
    QLabel* m_factsText;
    QPushButton* m_open;
    QPushButton* m_reveal;
    // Reads the files; waited for on destruction.
    TaskPool m_pool;
};

} // namespace velmora::app
