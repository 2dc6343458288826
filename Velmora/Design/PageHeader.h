#pragma once

#include "Design/Feature.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace velmora::app {

class FeatureIcon;

// The header of a tool's screen: its icon, title and subtitle, and optional
// content at the right end. A given title or subtitle is shown as given
// (also when empty); an absent one is the feature's own.
class PageHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconSize = 44;

    explicit PageHeader(Feature feature, std::optional<QString> title = std::nullopt,
                        std::optional<QString> subtitle = std::nullopt, QWidget* trailing = nullptr,
                        QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    QWidget* trailing() const { return m_trailing; }

private:
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_trailing;
};

} // namespace velmora::app
