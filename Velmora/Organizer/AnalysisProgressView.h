#pragma once

#include "Organizer/AnalysisProgress.h"

#include <QWidget>

class QLabel;
class QProgressBar;

namespace velmora::app {

// The progress card of a running analysis: the stage and its percentage, a
// bar (indeterminate without a fraction), files and bytes found, the active
// time, "Paused" or the estimate of the time left, and the folder being read
// while scanning or measuring junk. Shows one AnalysisProgress value.
class AnalysisProgressView : public QWidget {
    Q_OBJECT
public:
    explicit AnalysisProgressView(QWidget* parent = nullptr);

    void setProgress(const AnalysisProgress& progress);

    QString stageText() const;
    QString percentText() const;
    // The texts of the figures row, left to right ("Paused" included).
    QStringList figureTexts() const;
    QString folderText() const;
    QProgressBar* bar() const { return m_bar; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_stage;
    QLabel* m_percent;
    QProgressBar* m_bar;
    QLabel* m_found;
    QLabel* m_elapsed;
    QWidget* m_paused;
    QLabel* m_remaining;
    QLabel* m_folder;
};

} // namespace velmora::app
