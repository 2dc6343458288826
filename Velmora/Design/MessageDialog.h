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
    // The dialog's width: at least `narrowest`, as wide as the title needs
    // in a title bar (its text and `titleBarRoom` for the bar's icon and
    // buttons) up to `widest`, and a message wraps at `widestMessage`.
    static constexpr int narrowest = 360;
    static constexpr int widestMessage = 520;
    static constexpr int widest = 720;
    static constexpr int titleBarRoom = 128;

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
