#pragma once

#include <QWidget>

class QBoxLayout;

namespace velmora::app {

// Two parts side by side, `spacing` apart, while the width holds both at
// their least widths; the second under the first where it does not (a ring
// over its figures, a badge under its headline). The row is as narrow as its
// wider part. Both parts become its children. Main thread only.
class ReflowRow : public QWidget {
    Q_OBJECT
public:
    // `secondAlignment` places the second part beside the first (none: it
    // fills its room); under the first, an aligned part keeps to the left.
    ReflowRow(QWidget* first, QWidget* second, int spacing, QWidget* parent = nullptr,
              Qt::Alignment secondAlignment = {});

    // The parts stand side by side.
    bool isSideBySide() const;
    // Side by side only while the first part has its preferred width there
    // (titles that would otherwise wrap word by word beside the second).
    void setFirstKeepsItsPreferredWidth(bool keeps);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The least width that holds both parts side by side.
    int sideBySideWidth() const;

    QWidget* m_first;
    QWidget* m_second;
    int m_spacing;
    Qt::Alignment m_secondAlignment;
    bool m_firstKeepsPreferredWidth = false;
    QBoxLayout* m_layout;
};

} // namespace velmora::app
