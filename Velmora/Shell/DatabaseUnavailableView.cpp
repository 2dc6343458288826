/*
 * Lays out a vertically centred page with a symbol, a title and an explanation, whose text is
 * chosen once in the constructor. The accessors read the text back from the labels, so no second
 * copy has to be kept in step.
 */
#include "Shell/DatabaseUnavailableView.h"

#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Store/Localization.h"

#include <QBoxLayout>
#include <QLabel>

namespace velmora::app {

DatabaseUnavailableView::DatabaseUnavailableView(const QString& error, const QString& databasePath, bool diskFull,
                                                 QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    // This stretch and the equal one at the end share the spare height, which keeps the group in
    // the middle.
    column->addStretch(1);

    auto* symbol = new SymbolView(QStringLiteral("externaldrive.badge.exclamationmark"), 56, this);
    symbol->setTint(palette().color(QPalette::PlaceholderText));
    column->addWidget(symbol, 0, Qt::AlignHCenter);

    m_title = plainLabel(L("Database Unavailable"), TextStyle::title2, this, QFont::Bold);
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title);

    // With a full disk the text takes the path alone and `error` is not shown. Otherwise both are
    // passed, in the order of their %@ marks: the error, then the path.
    const QString description = diskFull
        ? L("The disk that holds Quenfold's data is full, so the activity log cannot be opened. Free Up Space, "
            "Organize Files and Uninstall Apps still work: move what you no longer need to the Trash there, then "
            "empty the Trash to make room. The other tools come back once there is room.\nFile: %@",
            {databasePath})
        : L("The activity log cannot be loaded or saved.\n%@\nFile: %@", {error, databasePath});
    m_description = plainLabel(description, TextStyle::body, this);
    m_description->setAlignment(Qt::AlignHCenter);
    m_description->setWordWrap(true);
    // Lets the user copy the file path or the error text.
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    makeSecondary(m_description);
    column->addWidget(m_description);
    column->addStretch(1);
}

QString DatabaseUnavailableView::title() const
{
    return m_title->text();
}

QString DatabaseUnavailableView::description() const
{
    return m_description->text();
}

} // namespace velmora::app
