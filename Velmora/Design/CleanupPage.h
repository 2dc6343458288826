#pragma once

#include "Design/NoticeBannerPair.h"

#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace velmora::app {

class StatTile;

// What the clean-up pages (files, mail, mail Trash) build alike: the banner
// column under the header, the row of result tiles and the footer under the
// list with the selection and the action that removes it.
namespace CleanupPage {

// The success and error banners of a page (see NoticeBannerPair) on a widget
// of their own, hidden while neither shows. Main thread.
class BannerColumn : public QWidget {
    Q_OBJECT
public:
    // The banners keep 20 pixels from either side and `topMargin` from what
    // is above them.
    explicit BannerColumn(int topMargin, QWidget* parent = nullptr);

    void showNotices(const std::optional<QString>& message, std::function<void()> dismissMessage,
                     const std::optional<QString>& error, std::function<void()> dismissError);
    NoticeBanner* success() const { return m_banners.success(); }
    NoticeBanner* error() const { return m_banners.error(); }

private:
    NoticeBannerPair m_banners;
};

// The result tiles side by side, each as wide as the others.
QHBoxLayout* tileRow(const QList<StatTile*>& tiles, int spacing, const QMargins& margins = {});

// The line that sums up the selection (body text, one line).
QLabel* selectionLabel(QWidget* parent);

// A prominent red button for an action that removes what is chosen.
QPushButton* destructiveButton(const QString& text, QWidget* parent);

// Lays out the footer under a list: the `leading` buttons at the left, the
// selection's summary and the removing action at the right.
void fillFooter(QBoxLayout* footer, const QList<QPushButton*>& leading, QLabel* selection, QPushButton* action);

} // namespace CleanupPage

} // namespace velmora::app
