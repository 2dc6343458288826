/*
 * Shows one e-mail in a fixed-size dialog whose body switches between a loading page and a
 * read-only text page. The constructor builds the widgets and then fills them through setMessage()
 * and setText(), which can be called again later to show another message or text that has arrived.
 * No text at all means loading, and the page on top of the stack is the only record of that state.
 */
#include "Mail/MailPreviewSheet.h"

#include "Design/Typography.h"
#include "Mail/MailRowDelegate.h"
#include "Store/Localization.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velmora::app {

MailPreviewSheet::MailPreviewSheet(const MailMessage& message, const std::optional<QString>& text, QWidget* parent)
    : QDialog(parent)
{
    // Blocks the parent window only; the application's other windows stay usable.
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);

    m_subject = plainLabel(QString(), TextStyle::title3, this, QFont::DemiBold);
    m_subject->setWordWrap(true);
    column->addWidget(m_subject);
    m_sender = plainLabel(QString(), TextStyle::body, this);
    makeSecondary(m_sender);
    m_sender->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_sender);
    m_date = plainLabel(QString(), TextStyle::caption, this);
    makeSecondary(m_date);
    column->addWidget(m_date);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    m_body = new QStackedWidget(this);
    m_loading = new QWidget(m_body);
    auto* loadingColumn = new QVBoxLayout(m_loading);
    loadingColumn->addStretch(1);
    auto* spinner = new QProgressBar(m_loading);
    // An equal minimum and maximum make the bar a busy indicator, as there is no progress to
    // measure.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(120, 8);
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    m_loadingLabel = plainLabel(L("Loading…"), TextStyle::callout, m_loading);
    makeSecondary(m_loadingLabel);
    loadingColumn->addWidget(m_loadingLabel, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    m_body->addWidget(m_loading);
    // Plain text only: nothing in a message is read as markup or followed.
    m_text = new QPlainTextEdit(m_body);
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_body->addWidget(m_text);
    column->addWidget(m_body, 1);

    auto* bottom = new QHBoxLayout;
    QLabel* note = plainLabel(L("Shown as plain text; links and images are not loaded."), TextStyle::caption, this);
    makeSecondary(note);
    bottom->addWidget(note);
    bottom->addStretch(1);
    m_close = new QPushButton(L("Close"), this);
    // Keeps the button from becoming the dialog's default just by having focus, which Qt otherwise
    // allows for buttons in a dialog.
    m_close->setAutoDefault(false);
    // The same way out as the Escape key, so whoever listens for the dialog's end has one case to
    // handle.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(m_close);
    column->addLayout(bottom);

    // Both calls use the labels and pages made above, so they come last.
    setMessage(message);
    setText(text);
}

void MailPreviewSheet::setMessage(const MailMessage& message)
{
    m_message = message;
    m_subject->setText(message.subject.isEmpty() ? L("(no subject)") : message.subject);
    m_sender->setText(message.from.withEmail());
    // A message without a date hides the label, so it leaves no gap in the column.
    m_date->setVisible(message.date.has_value());
    m_date->setText(message.date ? MailRowDelegate::dateWithTime(*message.date) : QString());
    // Taken from the label, so the title gets the "(no subject)" wording too.
    setWindowTitle(m_subject->text());
}

// A missing value and an empty string differ: the first shows the loading page, the second an
// empty text page.
void MailPreviewSheet::setText(const std::optional<QString>& text)
{
    if (text) {
        m_text->setPlainText(*text);
        m_body->setCurrentWidget(m_text);
    } else {
        // Drops the former message's text so that it does not stay in the hidden page.
        m_text->clear();
        m_body->setCurrentWidget(m_loading);
    }
}

bool MailPreviewSheet::isLoading() const { return m_body->currentWidget() == m_loading; }

} // namespace velmora::app
