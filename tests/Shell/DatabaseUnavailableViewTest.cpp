#include "Shell/DatabaseUnavailableView.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace velmora::app;

TEST(DatabaseUnavailableView, NamesTheErrorAndTheFileInPlainText)
{
    DatabaseUnavailableView view(QStringLiteral("unable to open database file"),
                                 QStringLiteral("/home/u/.local/share/Velmora/<b>assistant.sqlite"));
    EXPECT_EQ(view.title(), QStringLiteral("Database Unavailable"));
    EXPECT_EQ(view.description(), QStringLiteral("The activity log cannot be loaded or saved.\n"
                                                 "unable to open database file\n"
                                                 "File: /home/u/.local/share/Velmora/<b>assistant.sqlite"));
    for (QLabel* label : view.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}
