#pragma once

#include <QWidget>

class QVariantAnimation;

namespace velmora::app {

// One step of the first-run guide's side panel: a round marker (a checkmark
// once the step is completed, its number otherwise) and the step's title,
// drawn for the panel's navy background. A change of state, while the row is
// on screen, cross-fades the old marker into the new one and shifts the
// title's colour over the same time. Main thread.
class OnboardingStepRow : public QWidget {
    Q_OBJECT
public:
    enum class State { completed, current, upcoming };
    static constexpr int fadeMs = 250;
    static constexpr int markerSize = 28;

    // `number` is the step's index + 1.
    OnboardingStepRow(int number, const QString& title, QWidget* parent = nullptr);

    void setState(State state);
    State state() const { return m_state; }
    // The running cross-fade, or null when none runs.
    QVariantAnimation* fade() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintMarker(QPainter& painter, const QRect& marker, State state) const;

    int m_number;
    QString m_title;
    State m_state = State::upcoming;
    State m_previous = State::upcoming;
    QVariantAnimation* m_fade;
};

} // namespace velmora::app
