#pragma once

#include "Mail/MailMessage.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace velmora::app {

// The sheet that shows one message's text: subject, sender, date, then
// "Loading…" until the text arrives, then the text as plain, read-only,
// selectable text (no link or image is ever loaded). Close and Escape end
// it; whoever opened it clears the model's preview then.
class MailPreviewSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 620;
    static constexpr int sheetHeight = 520;

    MailPreviewSheet(const MailMessage& message, const std::optional<QString>& text, QWidget* parent = nullptr);

    void setMessage(const MailMessage& message);
    // Absent: still loading.
    void setText(const std::optional<QString>& text);

    const MailMessage& message() const { return m_message; }
    QLabel* subjectLabel() const { return m_subject; }
    QLabel* senderLabel() const { return m_sender; }
    QLabel* dateLabel() const { return m_date; }
    bool isLoading() const;
    QLabel* loadingLabel() const { return m_loadingLabel; }
    QPlainTextEdit* textView() const { return m_text; }
    QPushButton* closeButton() const { return m_close; }

private:
    MailMessage m_message;
    QLabel* m_subject;
    QLabel* m_sender;
    QLabel* m_date;
    QStackedWidget* m_body;
    QWidget* m_loading;
    QLabel* m_loadingLabel;
    QPlainTextEdit* m_text;
    QPushButton* m_close;
};

} // namespace velmora::app
