#pragma once

#include "Design/NoticeBanner.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QBoxLayout;

namespace velmora::app {

// The success banner and, below it, the error banner of a tool screen, kept in
// one column. A banner whose text is unchanged stays as it is, so a refresh
// neither blinks nor drops the user's text selection. A replaced banner is
// hidden and deleted later: its own close button may be what asked for the
// refresh.
class NoticeBannerPair {
public:
    explicit NoticeBannerPair(QBoxLayout* column) : m_column(column) {}

    void show(const std::optional<QString>& message, std::function<void()> dismissMessage,
              const std::optional<QString>& error, std::function<void()> dismissError);

    NoticeBanner* success() const { return m_success; }
    NoticeBanner* error() const { return m_error; }
    bool isEmpty() const { return !m_success && !m_error; }

private:
    void place(QPointer<NoticeBanner>& banner, NoticeBanner::Kind kind, const std::optional<QString>& text,
               std::function<void()> dismiss);

    QBoxLayout* m_column;
    QPointer<NoticeBanner> m_success;
    QPointer<NoticeBanner> m_error;
};

} // namespace velmora::app
