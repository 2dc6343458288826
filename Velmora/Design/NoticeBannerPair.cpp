/*
 * Replaces each banner only when its text changes, then puts the error banner last in the column
 * again.
 */
#include "Design/NoticeBannerPair.h"

#include <QBoxLayout>

namespace velmora::app {

void NoticeBannerPair::show(const std::optional<QString>& message, std::function<void()> dismissMessage,
                            const std::optional<QString>& error, std::function<void()> dismissError)
{
    place(m_success, NoticeBanner::Kind::success, message, std::move(dismissMessage));
    place(m_error, NoticeBanner::Kind::error, error, std::move(dismissError));
    // A new success banner is added last: move the error banner back below it.
    if (m_error && m_column->indexOf(m_error) != m_column->count() - 1) {
        // The error banner goes to the column's very end, so nothing else may be added after the
        // banners.
        m_column->removeWidget(m_error);
        m_column->addWidget(m_error);
    }
}

void NoticeBannerPair::place(QPointer<NoticeBanner>& banner, NoticeBanner::Kind kind,
                             const std::optional<QString>& text, std::function<void()> dismiss)
{
    // The banner also keeps its earlier dismiss action; the one passed now is dropped.
    if (banner && text && banner->text() == *text)
        return;
    if (banner) {
        m_column->removeWidget(banner);
        banner->hide();
        banner->deleteLater();
        banner = nullptr;
    }
    if (text) {
        banner = new NoticeBanner(kind, *text, std::move(dismiss));
        m_column->addWidget(banner);
    }
}

} // namespace velmora::app
