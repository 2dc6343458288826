#include "Design/MessageDialog.h"

#include "Design/Typography.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace velmora::app {

MessageDialog::MessageDialog(const QString& title, const QString& message, const QList<Button>& buttons,
                             QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    // A window manager cuts a title wider than the title bar leaves room
    // for: the dialog is at least as wide as its title in the bold system
    // font and the bar's buttons, within reason.
    QFont bar = QApplication::font();
    bar.setBold(true);
    const int titleWidth = QFontMetrics(bar).horizontalAdvance(title) + titleBarRoom;
    setMinimumWidth(std::clamp(titleWidth, narrowest, widest));
    setMaximumWidth(std::max(widestMessage, minimumWidth()));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(10);
    m_title = plainLabel(title, TextStyle::headline, this, QFont::Bold);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_message = plainLabel(message, TextStyle::body, this);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_message);

    m_buttons = new QDialogButtonBox(this);
    for (const Button& spec : buttons) {
        QPushButton* button = m_buttons->addButton(spec.text, spec.role);
        button->setProperty("answer", spec.text);
    }
    // The box reports the click before it accepts or rejects the dialog.
    connect(m_buttons, &QDialogButtonBox::clicked, this,
            [this](QAbstractButton* button) { m_chosen = button->property("answer").toString(); });
    column->addSpacing(6);
    column->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &QDialog::finished, this, [this] {
        const QString chosen = std::exchange(m_chosen, QString());
        emit answered(chosen);
    });
}

QString MessageDialog::title() const
{
    return m_title->text();
}

QString MessageDialog::message() const
{
    return m_message->text();
}

void MessageDialog::setMessage(const QString& message)
{
    m_message->setText(message);
    adjustSize();
}

QPushButton* MessageDialog::button(const QString& text) const
{
    for (QAbstractButton* button : m_buttons->buttons()) {
        if (button->property("answer").toString() == text)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

} // namespace velmora::app
