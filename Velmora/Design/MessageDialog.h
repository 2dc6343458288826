#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QList>

class QLabel;
class QPushButton;

namespace velmora::app {

// A window-modal message with a title, a plain-text message and buttons; the
// alert and confirmation dialog of the screens. Shown with open(), so it
// never blocks; `answered` tells which button ended it (none for Escape or
// closing the window).
class MessageDialog : public QDialog {
    Q_OBJECT
public:
    struct Button {
        QString text;
        QDialogButtonBox::ButtonRole role = QDialogButtonBox::AcceptRole;
    };

    MessageDialog(const QString& title, const QString& message, const QList<Button>& buttons,
                  QWidget* parent = nullptr);

    QString title() const;
    QString message() const;
    void setMessage(const QString& message);
    // The button with this text, or null.
    QPushButton* button(const QString& text) const;

signals:
    // The text of the button that ended the dialog; empty when dismissed.
    void answered(const QString& buttonText);

private:
    QLabel* m_title;
    QLabel* m_message;
    QDialogButtonBox* m_buttons;
    QString m_chosen;
};

} // namespace velmora::app
