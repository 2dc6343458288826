/*
 * Drives the message dialog through its buttons and through a plain close, and reads the outcome
 * from its answered signal. The signal carries the text of the clicked button, or an empty string
 * when no button was used.
 */
#include "Design/MessageDialog.h"

#include "Support/WaitFor.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velmora::app;

TEST(MessageDialog, TellsWhichButtonEndedItOrThatItWasDismissed)
{
    struct Case {
        const char* name;
        QString click; // empty: closed without a button
        QString answer;
    };
    const Case cases[] = {
        {"accept", QStringLiteral("Add"), QStringLiteral("Add")},
        {"cancel", QStringLiteral("Cancel"), QStringLiteral("Cancel")},
        {"closed", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageDialog dialog(QStringLiteral("Title"), QStringLiteral("<b>not bold</b>"),
                             {{QStringLiteral("Cancel"), QDialogButtonBox::RejectRole},
                              {QStringLiteral("Add"), QDialogButtonBox::AcceptRole}});
        // The optional separates a signal that never came from one that came with an empty text.
        std::optional<QString> answer;
        QObject::connect(&dialog, &MessageDialog::answered, [&answer](const QString& text) { answer = text; });
        dialog.open();
        if (c.click.isEmpty())
            dialog.close();
        else
            dialog.button(c.click)->click();
        // No event loop runs in between, so the answer must arrive during the click or close
        // itself.
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.answer);
    }
}

TEST(MessageDialog, ShowsItsMessageAsPlainText)
{
    MessageDialog dialog(QStringLiteral("Title"), QStringLiteral("<a href=x>file</a>"), {{QStringLiteral("OK")}});
    EXPECT_EQ(dialog.message(), QStringLiteral("<a href=x>file</a>"));
    // With QLabel's default automatic format, the tags above would be shown as a link.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    dialog.setMessage(QStringLiteral("second"));
    EXPECT_EQ(dialog.message(), QStringLiteral("second"));
}
