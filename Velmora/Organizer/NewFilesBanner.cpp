/*
 * Mirrors the watch service's new files in a row of widgets. Every `changed` signal leads to
 * `refresh()`, which drops all folder buttons and builds them anew from the service's current map,
 * so nothing is updated in place. The buttons act on the service and leave the banner's own
 * widgets alone; what is shown changes only through `refresh()`.
 */
#include "Organizer/NewFilesBanner.h"

#include "AppModel/WatchService.h"
#include "Design/Brand.h"
#include "Design/SymbolIcon.h"
#include "Design/Typography.h"
#include "Store/Localization.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace velmora::app {

NewFilesBanner::NewFilesBanner(WatchService& watch, Analyze analyze, QWidget* parent)
    : QWidget(parent), m_watch(watch), m_analyze(std::move(analyze))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    auto* icon = new SymbolView(QStringLiteral("tray.and.arrow.down.fill"), 16, this);
    icon->setTint(Brand::accent.resolve(palette()));
    row->addWidget(icon);
    m_summary = plainLabel(QString(), TextStyle::body, this);
    m_summary->setWordWrap(true);
    row->addWidget(m_summary, 1);
    m_buttonRow = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    row->addWidget(m_buttonRow);
    m_dismiss = new QPushButton(L("Dismiss"), this);
    m_dismiss->setFlat(true);
    row->addWidget(m_dismiss);
    // No folder given means all of them, unlike the folder buttons, which pass their own.
    connect(m_dismiss, &QPushButton::clicked, this, [this] { m_watch.clear(std::nullopt); });
    connect(&m_watch, &WatchService::changed, this, &NewFilesBanner::refresh);
    // The signal reports later changes only, so files already waiting are picked up here.
    refresh();
}

QString NewFilesBanner::summary() const
{
    return m_summary->text();
}

void NewFilesBanner::refresh()
{
    // Later, not now: the click that got here may come from one of them.
    for (QPushButton* button : std::as_const(m_buttons)) {
        // Deletion waits for the event loop, so the old button is hidden now and does not appear
        // beside its replacement.
        button->hide();
        button->deleteLater();
    }
    // Emptied before the early return below, so `folderButtons()` never hands out buttons that are
    // about to be deleted.
    m_buttons.clear();
    const bool shown = m_watch.totalNewFiles() >= 1;
    setVisible(shown);
    if (!shown)
        return;
    m_summary->setText(m_watch.bannerSummary());
    // QMap keeps the folders in ascending order.
    const QStringList folders = m_watch.newFiles().keys();
    for (const QString& folder : folders) {
        auto* button = new QPushButton(L("Organize %@", {QFileInfo(folder).fileName()}), m_buttonRow);
        // The folder is captured by copy because the list it comes from ends with `refresh()`,
        // long before a click. An empty `m_analyze` is skipped, as calling it would throw, but the
        // folder's files are still forgotten.
        connect(button, &QPushButton::clicked, this, [this, folder] {
            if (m_analyze)
                m_analyze(folder);
            m_watch.clear(folder);
        });
        m_buttonRow->layout()->addWidget(button);
        m_buttons.append(button);
    }
}

void NewFilesBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The accent is resolved at each paint, so the background follows a changed palette.
    painter.fillRect(rect(), withOpacity(Brand::accent.resolve(palette()), 0.10));
}

} // namespace velmora::app
