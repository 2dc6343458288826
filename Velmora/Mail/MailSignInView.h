#pragma once

#include "Mail/MailProvider.h"

#include <QWidget>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::app {

class MailModel;
class SymbolView;

// The mail page while no account is saved: the introduction, the three
// steps and the account form. It shapes the input only (the server follows
// the provider, the provider is guessed from the address, a bad port is 993)
// and hands it to MailModel::signIn; the password field is emptied once the
// server refused the password or it was saved, and kept for another try
// after any other failure (no connection, an untrusted certificate). Shows
// the model's phase and error; stores nothing. Main thread.
class MailSignInView : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumColumnWidth = 680;
    static constexpr int formMinimumHeight = 520;
    static constexpr quint16 defaultPort = 993;

    explicit MailSignInView(MailModel& model, QWidget* parent = nullptr);

    // The port text as a decimal number (one leading "+" allowed), or 993
    // when it is empty, not a number or above 65535.
    static quint16 portFrom(const QString& text);
    // Whether a typed address is complete enough to guess its provider:
    // exactly two non-empty pieces around "@", the second with a "." and
    // not starting with one.
    static bool shouldGuess(const QString& email);

    MailProvider provider() const { return m_provider; }
    void setProvider(MailProvider provider);
    bool canSignIn() const;
    void signIn();

    QComboBox* providerBox() const { return m_providerBox; }
    QLineEdit* emailField() const { return m_email; }
    QLineEdit* passwordField() const { return m_password; }
    QLineEdit* hostField() const { return m_host; }
    QLineEdit* portField() const { return m_port; }
    QLabel* helpLabel() const { return m_help; }
    SymbolView* helpSymbol() const { return m_helpSymbol; }
    QPushButton* helpLink() const { return m_helpLink; }
    QLabel* errorLabel() const { return m_error; }
    QWidget* progressRow() const { return m_progress; }
    QPushButton* signInButton() const { return m_signIn; }

private:
    void refresh();
    void emailChanged(const QString& text);

    MailModel& m_model;
    MailProvider m_provider = MailProvider::icloud;
    QComboBox* m_providerBox;
    QLineEdit* m_email;
    QLineEdit* m_password;
    QFormLayout* m_fields;
    QLineEdit* m_host;
    QLineEdit* m_port;
    SymbolView* m_helpSymbol;
    QLabel* m_help;
    QPushButton* m_helpLink;
    QWidget* m_errorRow;
    QLabel* m_error;
    QWidget* m_progress;
    QPushButton* m_signIn;
};

} // namespace velmora::app
