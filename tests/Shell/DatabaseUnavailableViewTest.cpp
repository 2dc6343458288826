/*
 * Checks the page that stands in when the database cannot be opened. The title stays the same; the
 * description quotes the database error or, when the third constructor argument is true, explains
 * that the disk is full. In both cases the path of the file closes the text.
 */
#include "Shell/DatabaseUnavailableView.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace velmora::app;

TEST(DatabaseUnavailableView, NamesTheErrorAndTheFileInPlainText)
{
    // The path contains a tag on purpose: a label that detects its format by itself could read it
    // as markup and swallow it, so each label has to be plain text.
    DatabaseUnavailableView view(QStringLiteral("unable to open database file"),
                                 QStringLiteral("/home/u/.local/share/Velmora/<b>assistant.sqlite"));
    EXPECT_EQ(view.title(), QStringLiteral("Database Unavailable"));
    EXPECT_EQ(view.description(), QStringLiteral("The activity log cannot be loaded or saved.\n"
                                                 "unable to open database file\n"
                                                 "File: /home/u/.local/share/Velmora/<b>assistant.sqlite"));
    for (QLabel* label : view.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(DatabaseUnavailableView, OnAFullDiskSaysSoAndWhatToDoInsteadOfTheDatabaseError)
{
    DatabaseUnavailableView view(QStringLiteral("Database error (10) during prepare: disk I/O error"),
                                 QStringLiteral("/home/u/.local/share/Velmora/assistant.sqlite"), true);
    EXPECT_EQ(view.title(), QStringLiteral("Database Unavailable"));
    EXPECT_EQ(view.description(),
              QStringLiteral("The disk that holds Quenfold's data is full, so the activity log cannot be opened. Free "
                             "Up Space, Organize Files and Uninstall Apps still work: move what you no longer need to "
                             "the Trash there, then empty the Trash to make room. The other tools come back once "
                             "there is room.\nFile: /home/u/.local/share/Velmora/assistant.sqlite"));
}
