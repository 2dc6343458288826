#pragma once

#include "Network/DoctorCheck.h"

#include <QWidget>

class QLabel;

namespace velmora::app {

class SymbolView;

// One finished step of the network doctor: the status symbol in its
// colour, the check's title over its detail and, when the check has one,
// its advice after a light bulb in the status colour. Detail and advice
// wrap; nothing is cut short.
class DoctorRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 12;
    static constexpr int spacing = 12;
    static constexpr int symbolColumn = 24;
    static constexpr int lineSpacing = 3;

    explicit DoctorRow(const DoctorCheck& check, QWidget* parent = nullptr);

    const DoctorCheck& check() const { return m_check; }
    SymbolView* statusSymbol() const { return m_status; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }
    // Absent when the check has no advice.
    QLabel* fixLabel() const { return m_fix; }

private:
    DoctorCheck m_check;
    SymbolView* m_status;
    QLabel* m_title;
    QLabel* m_detail;
    QLabel* m_fix = nullptr;
};

} // namespace velmora::app
