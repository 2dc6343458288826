/*
 * Builds the mail sign-in page and passes what is typed there to the MailModel. Edits to the
 * fields, a change of provider and the model's signals all end in refresh, which sets the visible
 * rows, the help, the error, the progress and the button again from the current state. A complete
 * address can pick the provider by itself, and that goes through the provider box just as a choice
 * by hand does. The button and the Return key both lead to signIn, which tests canSignIn again
 * before it calls the model.
 */
#include "Mail/MailSignInView.h"

#include "Design/Brand.h"
#include "Design/Card.h"
#include "Design/Feature.h"
#include "Design/PageHeader.h"
#include "Design/PrimaryButton.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Mail/MailModel.h"
#include "Mail/StepPill.h"
#include "Store/Localization.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

constexpr int maximumPort = 65535;

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    return plainLabel(text, TextStyle::headline, parent, QFont::DemiBold);
}

} // namespace

// Falls back to defaultPort whenever the text is not a usable number, so no error is shown for the
// port. "+143" gives 143, while an empty field, "14a", "-1" and "70000" give the default. Spaces
// are not trimmed and count as wrong characters.
quint16 MailSignInView::portFrom(const QString& text)
{
    QStringView digits(text);
    if (digits.startsWith(u'+'))
        digits = digits.mid(1);
    // Five digits at most keeps the value at 99999 or below, so toInt cannot overflow.
    if (digits.isEmpty() || digits.size() > 5)
        return defaultPort;
    for (const QChar c : digits) {
        // Compared with the ASCII digits themselves, so digits of other scripts are refused too.
        if (c < u'0' || c > u'9')
            return defaultPort;
    }
    const int value = digits.toInt();
    // Tested while still an int: 65536 cast to quint16 would wrap round to 0.
    return value <= maximumPort ? quint16(value) : defaultPort;
}

bool MailSignInView::shouldGuess(const QString& email)
{
    const QStringList pieces = email.split(u'@', Qt::SkipEmptyParts);
    return pieces.size() == 2 && pieces[1].contains(u'.') && !pieces[1].startsWith(u'.');
}

MailSignInView::MailSignInView(MailModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    // Has no parent until scroll->setWidget takes it over at the end. That call must come after
    // the page has its layout, or the page would not show.
    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 20);
    auto* body = new QWidget(page);
    body->setMaximumWidth(maximumColumnWidth);
    centre->addStretch(1);
    // The large stretch gives the column nearly all the width until it reaches its maximum; after
    // that the equal stretches on both sides share the rest and keep it centred.
    centre->addWidget(body, 100);
    centre->addStretch(1);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    column->addWidget(new PageHeader(Feature::mail, std::nullopt,
                                     L("Clean up your mailbox in one click: the app reads only the sender, subject, "
                                       "date and size of your e-mails, groups them, and you choose what to move to "
                                       "the Trash."),
                                     nullptr, body));
    auto* steps = new QHBoxLayout;
    steps->setContentsMargins(20, 0, 20, 0);
    steps->setSpacing(14);
    steps->addWidget(new StepPill(1, L("Sign in"), body));
    steps->addWidget(new StepPill(2, L("Scan"), body));
    steps->addWidget(new StepPill(3, L("Choose what goes"), body));
    steps->addStretch(1);
    column->addLayout(steps);

    auto* form = new QWidget(body);
    form->setMinimumHeight(formMinimumHeight);
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(20, 0, 20, 0);
    formColumn->setSpacing(12);

    // Account.
    auto* account = new QWidget(form);
    auto* accountColumn = new QVBoxLayout(account);
    accountColumn->setContentsMargins(0, 0, 0, 0);
    accountColumn->setSpacing(10);
    accountColumn->addWidget(sectionTitle(L("Account"), account));
    auto* fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    m_providerBox = new QComboBox(account);
    // Each row carries the provider as an int. setProvider searches for that same int, so rows are
    // found by value and not by their position. The box is connected further down, so filling it
    // here does not call setProvider.
    for (MailProvider provider : allCases<MailProvider>())
        m_providerBox->addItem(MailProviders::name(provider), QVariant::fromValue(int(provider)));
    fields->addRow(L("Provider"), m_providerBox);
    m_email = new QLineEdit(account);
    m_email->setPlaceholderText(QStringLiteral("name@example.com"));
    fields->addRow(L("E-mail address"), m_email);
    m_password = new QLineEdit(account);
    m_password->setEchoMode(QLineEdit::Password);
    fields->addRow(L("Password"), m_password);
    // The server rows share the form's label column, so that every field
    // starts at the same place; they are hidden, not removed.
    m_fields = fields;
    m_host = new QLineEdit(account);
    m_host->setPlaceholderText(QStringLiteral("imap.example.com"));
    fields->addRow(L("IMAP server"), m_host);
    m_port = new QLineEdit(QString::number(defaultPort), account);
    fields->addRow(L("Port"), m_port);
    accountColumn->addLayout(fields);
    auto* helpRow = new QHBoxLayout;
    helpRow->setSpacing(8);
    m_helpSymbol = new SymbolView(QStringLiteral("key"), 14, account);
    helpRow->addWidget(m_helpSymbol, 0, Qt::AlignTop);
    m_help = plainLabel(QString(), TextStyle::callout, account);
    m_help->setWordWrap(true);
    helpRow->addWidget(m_help, 1);
    accountColumn->addLayout(helpRow);
    m_helpLink = new QPushButton(account);
    m_helpLink->setFlat(true);
    m_helpLink->setCursor(Qt::PointingHandCursor);
    m_helpLink->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; "
                                             "border: none; text-align: left; padding: 0; }"));
    connect(m_helpLink, &QPushButton::clicked, this, [this] {
        // Looked up at the moment of the click, so this one connection serves whichever provider
        // is chosen then.
        if (const auto link = MailProviders::helpURL(m_provider))
            QDesktopServices::openUrl(*link);
    });
    accountColumn->addWidget(m_helpLink, 0, Qt::AlignLeft);
    formColumn->addWidget(card(account, 16));

    // The model's error.
    m_errorRow = new QWidget(form);
    auto* errorLine = new QHBoxLayout(m_errorRow);
    errorLine->setContentsMargins(0, 0, 0, 0);
    errorLine->setSpacing(8);
    auto* errorSymbol = new SymbolView(QStringLiteral("xmark.octagon"), 14, m_errorRow);
    errorSymbol->setTint(SystemColor::red());
    errorLine->addWidget(errorSymbol, 0, Qt::AlignTop);
    m_error = plainLabel(QString(), TextStyle::body, m_errorRow);
    m_error->setWordWrap(true);
    // Lets the user select the error text and copy it.
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette red = m_error->palette();
    red.setColor(QPalette::WindowText, SystemColor::red());
    m_error->setPalette(red);
    errorLine->addWidget(m_error, 1);
    formColumn->addWidget(card(m_errorRow, 16));

    // Progress and the button, then the note.
    auto* actions = new QWidget(form);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    m_progress = new QWidget(actions);
    auto* progressRow = new QHBoxLayout(m_progress);
    progressRow->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar(m_progress);
    // An empty range turns the bar into a busy indicator, since sign-in has no measurable
    // progress.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(36, 8);
    progressRow->addWidget(spinner);
    QLabel* signingIn = plainLabel(L("Signing in…"), TextStyle::callout, m_progress);
    makeSecondary(signingIn);
    progressRow->addWidget(signingIn);
    actionRow->addWidget(m_progress);
    actionRow->addStretch(1);
    m_signIn = new PrimaryButton(L("Sign In"), actions);
    m_signIn->setDefault(true);
    connect(m_signIn, &QPushButton::clicked, this, &MailSignInView::signIn);
    actionRow->addWidget(m_signIn);
    auto* footer = new QWidget(form);
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(6);
    footerColumn->addWidget(actions);
    footerColumn->addWidget(secondaryText(L("The password is checked with your mail server and stored only in the "
                                            "macOS Keychain. The connection is encrypted (SSL/TLS). Nothing is sent "
                                            "anywhere else."),
                                          TextStyle::caption, footer));
    formColumn->addWidget(card(footer, 16));
    formColumn->addStretch(1);
    column->addWidget(form);
    column->addStretch(1);
    scroll->setWidget(page);

    // Return in any field signs in when the button would.
    for (QLineEdit* field : {m_email, m_password, m_host, m_port})
        connect(field, &QLineEdit::returnPressed, this, &MailSignInView::signIn);
    // The address is not in this list because emailChanged may have to switch the provider first;
    // it calls refresh itself.
    for (QLineEdit* field : {m_password, m_host, m_port})
        connect(field, &QLineEdit::textChanged, this, &MailSignInView::refresh);
    connect(m_email, &QLineEdit::textChanged, this, &MailSignInView::emailChanged);
    // Connected after the rows were added, because adding the first row to an empty box changes
    // the current index and would send this signal.
    connect(m_providerBox, &QComboBox::currentIndexChanged, this,
            [this](int row) { setProvider(MailProvider(m_providerBox->itemData(row).toInt())); });
    connect(&m_model, &MailModel::phaseChanged, this, &MailSignInView::refresh);
    connect(&m_model, &MailModel::messagesChanged, this, &MailSignInView::refresh);
    // The password is kept for another try unless it was saved or refused.
    connect(&m_model, &MailModel::signInEnded, this, [this](bool passwordSettled) {
        // Clearing changes the text, which runs refresh and disables the button until a password
        // is typed again.
        if (passwordSettled)
            m_password->clear();
    });

    m_host->setText(MailProviders::host(m_provider));
    // Called explicitly because setText sends no signal when the text stays the same. It needs
    // every widget above to exist already.
    refresh();
}

// Keeps the box and m_provider in step, whichever of them changes first. A guess finds the box on
// another row, moves it and returns; the box's signal then calls this again with the row in place,
// and that second call stores the provider. A choice by hand starts at the second call.
void MailSignInView::setProvider(MailProvider provider)
{
    const int row = m_providerBox->findData(QVariant::fromValue(int(provider)));
    if (m_providerBox->currentIndex() != row) {
        // Comes back here through the box's signal.
        m_providerBox->setCurrentIndex(row);
        return;
    }
    // Without this test, setting the present provider again would overwrite a server name typed by
    // hand.
    if (provider == m_provider)
        return;
    m_provider = provider;
    // Replaces whatever the server field held. When the text does not change there is no signal,
    // hence the direct call to refresh.
    m_host->setText(MailProviders::host(provider));
    refresh();
}

// Runs at each change of the address, so a later edit can replace a provider chosen by hand if the
// guess differs from it. An incomplete address leaves the provider alone.
void MailSignInView::emailChanged(const QString& text)
{
    if (shouldGuess(text)) {
        const MailProvider guessed = MailProviders::guess(text);
        if (guessed != m_provider)
            setProvider(guessed);
    }
    refresh();
}

// The server name is required only for `other`, the one provider whose server row is shown. The
// idle test prevents a second sign-in while the model is busy.
bool MailSignInView::canSignIn() const
{
    return MailProviders::isSupported(m_provider) && !m_email->text().isEmpty() && !m_password->text().isEmpty()
        && (m_provider != MailProvider::other || !m_host->text().isEmpty()) && m_model.phase().isIdle();
}

void MailSignInView::signIn()
{
    // Needed although the button is disabled in the same cases: Return in a field calls this
    // directly, whatever the button's state.
    if (!canSignIn())
        return;
    // For a known provider the name comes from MailProviders and not from the hidden field.
    const QString server = m_provider == MailProvider::other ? m_host->text() : MailProviders::host(m_provider);
    m_model.signIn(m_provider, m_email->text(), m_password->text(), server, portFrom(m_port->text()));
}

void MailSignInView::refresh()
{
    const bool other = m_provider == MailProvider::other;
    // Hides the label together with its field, which hiding the field's widget alone would not
    // express for the row.
    m_fields->setRowVisible(m_host, other);
    m_fields->setRowVisible(m_port, other);
    const bool supported = MailProviders::isSupported(m_provider);
    m_helpSymbol->setSymbol(supported ? QStringLiteral("key") : QStringLiteral("exclamationmark.triangle"));
    m_helpSymbol->setTint(supported ? palette().color(QPalette::PlaceholderText) : SystemColor::orange());
    m_help->setText(MailProviders::passwordHelp(m_provider));
    QPalette helpColours = m_help->palette();
    helpColours.setColor(QPalette::WindowText, supported ? palette().color(QPalette::PlaceholderText)
                                                         : SystemColor::orange());
    m_help->setPalette(helpColours);
    const auto link = MailProviders::helpURL(m_provider);
    m_helpLink->setVisible(link.has_value());
    if (link)
        m_helpLink->setText(link->host().isEmpty() ? link->toString() : link->host());
    const auto& error = m_model.errorMessage();
    // The parent is the card wrapped round the row in the constructor. Hiding only the row would
    // leave an empty card on the page.
    m_errorRow->parentWidget()->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    m_progress->setVisible(m_model.phase().kind == MailModel::Phase::Kind::signingIn);
    // Comes from the same test as signIn, so the button is enabled exactly when a click would
    // start a sign-in.
    m_signIn->setEnabled(canSignIn());
}

} // namespace velmora::app
