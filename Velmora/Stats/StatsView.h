#pragma once

#include "Stats/StatsModule.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QVBoxLayout;
class QScrollArea;
class QPushButton;

namespace velmora::app {

class AppServices;
class ModuleBadge;
class StatsIntervalMenu;
class StatsModel;

// The statistics screen: the module list on the left; on the right the
// chosen module's header with the interval menu over its page. It holds
// one claim on the model while shown: taken on show, given back on hide or
// destruction, so the sampling timer runs exactly while a screen is seen.
class StatsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int listWidth = 176;

    StatsView(AppServices& app, StatsModel& model, QWidget* parent = nullptr);
    ~StatsView() override;

    // For tests: the page on show and the header's texts.
    QWidget* page() const { return m_page; }
    QString headerTitle() const;
    QString headerSubtitle() const;
    StatsIntervalMenu* intervalMenu() const { return m_menu; }
    QPushButton* moduleButton(StatsModule module) const { return m_buttons.value(module); }
    QWidget* moduleDot(StatsModule module) const { return m_dots.value(module); }
    // Holds the header and the page.
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showModule();
    void claim(bool wanted);

    AppServices& m_app;
    StatsModel& m_model;
    bool m_claimed = false;
    QHash<StatsModule, QPushButton*> m_buttons;
    // The current module's accent dot in its row, one per row.
    QHash<StatsModule, QWidget*> m_dots;
    // The header and the page, inside the scroll area.
    QVBoxLayout* m_column;
    ModuleBadge* m_badge;
    QLabel* m_title;
    QLabel* m_subtitle;
    StatsIntervalMenu* m_menu;
    QScrollArea* m_scroll;
    QWidget* m_page = nullptr;
    std::optional<StatsModule> m_shown;
};

} // namespace velmora::app
