#pragma once

#include <QWidget>

class QPushButton;
class QCheckBox;
class QVBoxLayout;

namespace velmora::app {

class ToolModels;
class FloatingIcon;
class OnboardingModel;
class OnboardingStepRow;
class SlideReveal;
class SlidingPages;

// The first-run guide: the side panel with the four steps, the page of the
// current step and the footer. Renders OnboardingModel and forwards clicks;
// the folder panel of "Let me choose" is the one dialog it opens itself.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 860;
    static constexpr int cardHeight = 580;
    static constexpr int sidePanelWidth = 240;

    OnboardingView(OnboardingModel* model, QWidget* parent = nullptr);

    // The guide over the application model: folders and the watch choice go
    // into its settings, finishing selects the chosen tool.
    static OnboardingView* create(ToolModels& tools, QWidget* parent);

    OnboardingModel& model() const { return *m_model; }

    QPushButton* backButton() const { return m_back; }
    QPushButton* skipButton() const { return m_skip; }
    QPushButton* primaryButton() const { return m_primary; }
    SlidingPages* pages() const { return m_pages; }
    FloatingIcon* floatingIcon() const { return m_floatingIcon; }
    const QList<OnboardingStepRow*>& stepRows() const { return m_stepRows; }
    SlideReveal* folderListReveal() const { return m_folderReveal; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeSidePanel();
    QWidget* makeWelcome();
    QWidget* makeWhatItDoes();
    QWidget* makeFolders();
    QWidget* makeReady();
    void chooseFolders();
    void render();

    OnboardingModel* m_model;
    QList<OnboardingStepRow*> m_stepRows;
    SlidingPages* m_pages = nullptr;
    FloatingIcon* m_floatingIcon = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_skip = nullptr;
    QPushButton* m_primary = nullptr;
    QWidget* m_folderList = nullptr;
    QVBoxLayout* m_folderLines = nullptr;
    SlideReveal* m_folderReveal = nullptr;
    QPushButton* m_analyze = nullptr;
    QCheckBox* m_watch = nullptr;
};

} // namespace velmora::app
