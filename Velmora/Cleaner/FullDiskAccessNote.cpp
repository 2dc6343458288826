/*
 * Builds a tinted row from a lock symbol, a column of text lines and a button for the settings
 * page. The constructor lays everything out once and records each text it shows, so lines()
 * reports the column without asking the labels. Painting only fills the background behind these
 * children.
 */
#include "Cleaner/FullDiskAccessNote.h"

#include "Design/Brand.h"
#include "Design/SymbolIcon.h"
#include "Design/SystemSettings.h"
#include "Design/Typography.h"
#include "Store/Localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {

FullDiskAccessNote::FullDiskAccessNote(const QStringList& notes, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto* lock = new SymbolView(QStringLiteral("lock.fill"), 14, this);
    lock->setTint(SystemColor::orange());
    row->addWidget(lock, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    for (const QString& note : notes) {
        auto* line = plainLabel(note, TextStyle::caption, this);
        line->setWordWrap(true);
        column->addWidget(line);
        m_lines.append(note);
    }
    const QString sentence =
        L("To include them, turn on Full Disk Access for Quenfold in System Settings, then scan again.");
    column->addWidget(secondaryText(sentence, TextStyle::caption, this));
    // The closing sentence is recorded last, so two notes give three lines and an empty list still
    // gives one.
    m_lines.append(sentence);
    // Stretch 1 hands the spare width to the text, which wraps within it, while the lock and the
    // button take no share.
    row->addLayout(column, 1);

    m_open = new QPushButton(L("Open Privacy Settings"), this);
    m_open->setVisible(hasSystemSettingsPage(QString::fromLatin1(settingsLink)));
    connect(m_open, &QPushButton::clicked, this, [] { openSystemSettings(QString::fromLatin1(settingsLink)); });
    row->addWidget(m_open, 0, Qt::AlignTop);
}

QStringList FullDiskAccessNote::lines() const
{
    return m_lines;
}

void FullDiskAccessNote::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, withOpacity(SystemColor::orange(), 0.1));
}

} // namespace velmora::app
